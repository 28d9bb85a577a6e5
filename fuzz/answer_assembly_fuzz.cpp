// Drives the answer assembly with arbitrary byte streams in every receive mode and both
// framings, and changes the receive mode, flushes and runs exchanges between the bytes, where a
// partial answer is cut off. The first byte chooses framing, starting mode, status prefix, trace
// and family; the rest is a script of steps, each a control byte and perhaps bytes that the
// "reader" sends. Every answer must stay inside its buffer, and buffer and parser must agree.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "readerlib/src/MemoryLine.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/ReaderPortImpl.h"

namespace {

void CheckAnswer(const tw::ReaderPort& port, const tw::DataBuffer& answer) {
  const bool counted = port.binaryProtocol || port.receiveMode == tw::kReceiveRaw;
  if (!counted && tw::TextOf(answer).size() >= tw::kBufferSize) {
    std::abort();  // text answers are always terminated inside the buffer
  }
}

void CheckAssembly(tw::ReaderPort& port) {
  tw::AnswerAssembler& assembler = port.assembler();
  if (assembler.position() > tw::AnswerAssembler::kBufferSize) std::abort();
  // An idle binary parser holds nothing, and a busy one holds the frame it is parsing.
  if (port.binaryProtocol && (assembler.parserState() == 0) != (assembler.position() == 0)) std::abort();
  if (port.takeTrace().size() > tw::ReaderPort::kTraceCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t setup = data[0];
  auto ownedLine = std::make_unique<tw::MemoryLine>();
  tw::MemoryLine& line = *ownedLine;
  tw::ReaderPort port("fuzz", "fuzz", std::move(ownedLine));
  port.openLine();
  port.timeoutMs = 0;  // the in-memory line never waits
  port.binaryProtocol = setup & 1;
  tw::SetReceiveMode(&port, static_cast<std::uint8_t>((setup >> 1) % 3));
  port.statusPrefix = (setup & 8) != 0;
  port.traceOn = (setup & 16) != 0;
  const auto family = (setup & 32) ? tw::FamilyId::Korvatin0 : tw::FamilyId::Plenivox;
  auto owned = tw::CreateReader(family, port, "fuzz", 1);
  tw::Reader* reader = owned.get();

  tw::DataBuffer answer{};
  const auto read = [&] {
    answer.fill(0xEE);
    tw::ReadAnswer(reader, answer);
    CheckAnswer(port, answer);
  };
  // With bit 6 of the setup byte, the plain form: every byte is line data, read answer by answer.
  if (setup & 64) {
    line.queue(std::span(data + 1, size - 1));
    // Each read consumes at least one byte or finds the line quiet, so this ends; one read
    // more finds it quiet.
    for (std::size_t reads = 0; reads <= size; ++reads) {
      const bool last = line.drained();
      read();
      CheckAssembly(port);
      if (last) break;
    }
    return 0;
  }

  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t argument = control >> 3;
    switch (control & 7) {
      case 0:
      case 1: {  // the reader sends some bytes; with 0 they are read at once
        const std::size_t n = std::min(argument + 1, size - at);
        line.queue(std::span(data + at, n));
        at += n;
        if ((control & 7) == 0) read();
        break;
      }
      case 2:
        tw::SetReceiveMode(&port, static_cast<std::uint8_t>(argument % 3));
        break;
      case 3:
        read();
        break;
      case 4:  // an exchange: its own answer, never what an earlier one left behind
        answer.fill(0xEE);
        tw::Transceive(reader, (argument & 1) ? "version" : "v", tw::DataBuffer{}, answer);
        CheckAnswer(port, answer);
        break;
      case 5:
        tw::FlushPort(&port);
        break;
      case 6:
        port.statusPrefix = !port.statusPrefix;
        tw::TakeAnswerTooLong(reader);
        break;
      default:
        tw::ResyncReader(reader);
        break;
    }
    CheckAssembly(port);
  }
  return 0;
}
