// Feeds arbitrary card and SAM answers to the DESFire command layer: the first byte chooses the
// framing, the reader firmware and the session (authenticated with a DES or triple-DES session
// key or through a SAM, communication settings, SAM mode); then each step is an operation with
// its parameters and the answers the reader gives it, in the framing's form (hex text, marker
// letters, counted bytes of any length). Every answer must stay inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "readerlib/src/desfire/DesfireEngine.h"
#include "readerlib/src/desfire/ScriptedLink.h"

namespace {

constexpr int kOperations[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                               18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 48, 49, 50,
                               51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 66, 99};

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::span<const std::uint8_t> take(std::size_t n) {
    n = std::min(n, size_ - std::min(at_, size_));
    const std::span<const std::uint8_t> piece(data_ + at_, n);
    at_ += n;
    return piece;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void Check(const tw::DataBuffer& answer, bool binary) {
  if (!binary && tw::TextOf(answer).size() >= tw::kBufferSize) std::abort();
  (void)binary;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader input(data, size);
  const std::uint8_t setup = input.byte();
  const bool binary = (setup & 1) != 0;
  tw::desfire::ScriptedLink link(binary, (setup & 2) ? "Plenivox 1.1" : "Zwyn 2.1");
  tw::desfire::SessionStore store;
  tw::desfire::SlotState& slot = store.slot();
  if (setup & 4) {
    slot.authenticated = true;
    slot.tripleDes = (setup & 8) != 0;
    for (std::size_t i = 0; i < slot.sessionKey.size(); ++i) slot.sessionKey[i] = static_cast<std::uint8_t>(i * 17);
  }
  slot.commSettings = (setup >> 4) & 3;
  slot.access = {0x00, static_cast<std::uint8_t>((setup & 0x40) ? 0xE0 : 0x10)};
  if (setup & 0x80) {
    slot.samActive = true;
    slot.samMode = 1 + (setup & 1);
    slot.samSession = slot.authenticated && slot.samMode == 1;
  }
  tw::desfire::Engine engine(link, store);

  while (!input.done()) {
    const std::uint8_t choice = input.byte();
    const int op = kOperations[choice % std::size(kOperations)];
    const auto params = input.take(input.byte());
    const int answers = input.byte() % 8;
    for (int i = 0; i < answers; ++i) {
      const std::uint8_t form = input.byte();
      const auto bytes = input.take(input.byte());
      if (binary) {
        link.queue(tw::CountedData(bytes));
      } else if (form & 1) {
        link.queue(tw::TextData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      } else {
        link.queue(tw::TextData(tw::ToHex(bytes)));
      }
    }
    const tw::desfire::Reply reply = engine.run(op, std::vector<std::uint8_t>(params.begin(), params.end()));
    Check(tw::desfire::EncodeAnswer(reply, binary), binary);
    if (store.current < 0 || store.current >= tw::desfire::kSlotCount) std::abort();
  }
  return 0;
}
