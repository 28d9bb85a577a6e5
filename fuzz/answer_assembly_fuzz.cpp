// Feeds arbitrary byte streams to the answer assembly in every receive mode and both framings.
// The first byte chooses mode, framing, status prefix and line-end handling; the rest is what
// the "reader" sends. Every answer must stay inside its buffer and be consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "MemoryLine.h"
#include "ReaderImpl.h"
#include "ReaderPortImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t setup = data[0];
  auto line = std::make_unique<tw::MemoryLine>();
  line->queue(std::span(data + 1, size - 1));
  tw::ReaderPort port("fuzz", "fuzz", std::move(line));
  port.openLine();
  port.timeoutMs = 0;  // the in-memory line never waits
  port.binaryProtocol = setup & 1;
  port.receiveMode = static_cast<std::uint8_t>((setup >> 1) % 3);
  port.statusPrefix = (setup & 8) != 0;
  port.traceOn = (setup & 16) != 0;
  const auto family = (setup & 32) ? tw::FamilyId::Korvatin0 : tw::FamilyId::Plenivox;
  auto reader = tw::CreateReader(family, port, "fuzz", 1);

  tw::DataBuffer answer{};
  // Each read consumes at least one byte or finds the line quiet, so this ends.
  for (std::size_t reads = 0; reads <= size; ++reads) {
    answer.fill(0xEE);
    reader->readAnswer(answer);
    const bool counted = port.binaryProtocol || port.receiveMode == tw::kReceiveRaw;
    if (!counted && tw::TextOf(answer).size() >= tw::kBufferSize) {
      std::abort();  // text answers are always terminated inside the buffer
    }
    if (port.takeTrace().size() > tw::ReaderPort::kTraceCapacity) std::abort();
  }
  return 0;
}
