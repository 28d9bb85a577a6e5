#include "sim/src/BinaryFrameDecoder.h"

#include "sim/src/FrameCodec.h"

namespace tw::sim {

void BinaryFrameDecoder::reset() {
  state_ = State::Idle;
  frame_ = {};
  expected_ = 0;
  check_ = 0;
}

std::optional<CommandFrame> BinaryFrameDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::Idle:
      if (byte == kStx) state_ = State::Station;
      return std::nullopt;
    case State::Station:
      frame_ = {};
      frame_.station = byte;
      check_ = byte;
      state_ = State::Length;
      return std::nullopt;
    case State::Length:
      // LEN counts modulo 256 on the host side; the reader takes it as it stands.
      expected_ = byte;
      check_ ^= byte;
      state_ = expected_ == 0 ? State::Check : State::Payload;
      return std::nullopt;
    case State::Payload:
      frame_.payload.push_back(byte);
      check_ ^= byte;
      if (frame_.payload.size() == expected_) state_ = State::Check;
      return std::nullopt;
    case State::Check:
      if (byte == check_) {
        state_ = State::End;
      } else {
        reset();
      }
      return std::nullopt;
    case State::End: {
      const bool complete = byte == kEtx;
      auto frame = std::move(frame_);
      reset();
      if (complete) return frame;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace tw::sim
