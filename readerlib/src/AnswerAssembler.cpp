#include "readerlib/src/AnswerAssembler.h"

#include <algorithm>

namespace tw {

namespace {
constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAnswerAddress = 0x00;
constexpr std::size_t kHeaderSize = 3;  // STX, address, LEN
}  // namespace

bool AnswerAssembler::feedBinary(std::uint8_t byte, std::vector<std::uint8_t>& data) {
  if (position_ > kMaxBinaryPosition) restart();
  buffer_[position_++] = byte;
  const Step step = advance(byte, data);
  if (step == Step::Complete) return true;
  if (step == Step::Pending) return false;
  return rescanAfterFailure(data);
}

AnswerAssembler::Step AnswerAssembler::advance(std::uint8_t byte, std::vector<std::uint8_t>& data) {
  switch (state_) {
    case 0:
      if (byte == kStx) {
        state_ = 1;
      } else {
        position_ = 0;
      }
      return Step::Pending;
    case 1:
      if (byte == kAnswerAddress) {
        state_ = 2;
        return Step::Pending;
      }
      return Step::Failed;
    case 2:
      remaining_ = byte == 0 ? 256 : byte;
      length_ = remaining_;
      check_ = byte;
      state_ = 3;
      return Step::Pending;
    case 3:
      check_ ^= byte;
      if (--remaining_ == 0) state_ = 4;
      return Step::Pending;
    case 4:
      if (byte == check_) {
        state_ = 5;
        return Step::Pending;
      }
      return Step::Failed;
    default:
      if (byte != kEtx) return Step::Failed;
      // The buffer must hold exactly this frame; anything else is not an answer.
      if (position_ != kHeaderSize + static_cast<std::size_t>(length_) + 2) return Step::Failed;
      // Data sit between the header and BCC, ETX.
      data.assign(buffer_.begin() + kHeaderSize, buffer_.begin() + (position_ - 2));
      restart();
      return Step::Complete;
  }
}

// A broken frame may have swallowed the start of a good one (noise that happened to contain
// STX 00h). Parse the dropped bytes again from the next STX so that a valid answer following
// garbage is not lost.
bool AnswerAssembler::rescanAfterFailure(std::vector<std::uint8_t>& data) {
  // Every failure drops the first byte of what was assembled, so this ends.
  std::vector<std::uint8_t> pending(buffer_.begin() + 1, buffer_.begin() + position_);
  restart();
  bool complete = false;
  std::vector<std::uint8_t> found;
  std::size_t next = 0;
  while (next < pending.size()) {
    const std::uint8_t byte = pending[next++];
    if (position_ > kMaxBinaryPosition) restart();
    buffer_[position_++] = byte;
    const Step step = advance(byte, found);
    if (step == Step::Complete && !complete) {
      complete = true;
      data = found;
    } else if (step == Step::Failed) {
      std::vector<std::uint8_t> retry(buffer_.begin() + 1, buffer_.begin() + position_);
      retry.insert(retry.end(), pending.begin() + static_cast<std::ptrdiff_t>(next), pending.end());
      pending = std::move(retry);
      next = 0;
      restart();
    }
  }
  return complete;
}

bool AnswerAssembler::feedAscii(std::uint8_t byte, std::string& line, bool acceptSwappedLineEnd) {
  if (position_ == 0 && (byte == '\r' || byte == '\n')) return false;
  buffer_[position_++] = byte;
  if (position_ >= 2) {
    const std::uint8_t a = buffer_[position_ - 2];
    const std::uint8_t b = buffer_[position_ - 1];
    if ((a == '\r' && b == '\n') || (acceptSwappedLineEnd && a == '\n' && b == '\r')) {
      line.assign(buffer_.begin(), buffer_.begin() + (position_ - 2));
      position_ = 0;
      return true;
    }
  }
  if (position_ >= kMaxAsciiLine) {
    line.assign(buffer_.begin(), buffer_.begin() + position_);
    position_ = 0;
    return true;
  }
  return false;
}

void AnswerAssembler::reset() {
  restart();
  remaining_ = 0;
  length_ = 0;
  check_ = 0;
}

std::string AnswerAssembler::pendingText() const {
  return std::string(buffer_.begin(), buffer_.begin() + position_);
}

void AnswerAssembler::setPendingText(const std::string& text) {
  position_ = std::min(text.size(), kMaxAsciiLine - 1);
  std::copy_n(text.begin(), position_, buffer_.begin());
}

}  // namespace tw
