#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tw::sim {

// A command frame as a reader receives it.
struct CommandFrame {
  std::uint8_t station = 0;
  std::vector<std::uint8_t> payload;  // code and data
};

// Reader-side parser of host frames (STX, station, LEN, payload, BCC, ETX), one byte at a
// time. Bytes outside a frame are ignored; a frame with a wrong check byte or without ETX is
// dropped, and the parser waits for the next STX.
class BinaryFrameDecoder {
 public:
  std::optional<CommandFrame> feed(std::uint8_t byte);
  void reset();
  bool inFrame() const { return state_ != State::Idle; }

 private:
  enum class State { Idle, Station, Length, Payload, Check, End };
  State state_ = State::Idle;
  CommandFrame frame_;
  std::size_t expected_ = 0;
  std::uint8_t check_ = 0;
};

}  // namespace tw::sim
