#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "sim/ReaderModel.h"
#include "sim/src/AsciiReceiver.h"
#include "sim/src/BinaryFrameDecoder.h"

namespace tw::sim {

// An answer as the reader puts it on the line, before framing.
struct ReaderAnswer {
  Reply reply;
  bool binary = false;  // framing the reader answers in
  int baudRate = 0;     // line rate the reader sends at
};

// One reader's connection to the line: it hears every byte, drops what arrives at a rate other
// than its own, cuts commands out of the stream in its current framing, runs those meant for
// it and hands back its answers.
class StationLink {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StationLink(ReaderModel& model);

  std::vector<ReaderAnswer> receive(std::span<const std::uint8_t> bytes, int lineBaud, Clock::time_point now);
  // Commands ended by a quiet line, and continuous-read reports that are due.
  std::vector<ReaderAnswer> poll(Clock::time_point now);
  std::optional<Clock::time_point> deadline() const;
  ReaderModel& model() { return model_; }

 private:
  void receiveByte(std::uint8_t byte, Clock::time_point now, std::vector<ReaderAnswer>& out);
  void endQuietCommand(Clock::time_point now, std::vector<ReaderAnswer>& out);
  void run(std::span<const std::uint8_t> command, bool binary, std::vector<ReaderAnswer>& out);
  Clock::duration quietGap() const;

  ReaderModel& model_;
  AsciiReceiver ascii_;
  BinaryFrameDecoder binary_;
  Clock::time_point lastByte_{};
};

}  // namespace tw::sim
