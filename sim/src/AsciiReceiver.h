#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace tw::sim {

class ReaderModel;

// Cuts the unterminated ASCII command stream into commands. A command ends as soon as the
// firmware knows it is complete (a code with a fixed data length, all of it received), or
// else when the line has been quiet for the quiet gap. The host writes each command in one
// go, so a quiet line means the command is over.
class AsciiReceiver {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxPending = 512;  // the firmware's receive buffer

  std::optional<std::string> feed(char c, Clock::time_point now, const ReaderModel& model);
  // The pending text, once the line has been quiet for the gap.
  std::optional<std::string> expire(Clock::time_point now);
  std::optional<Clock::time_point> deadline() const;
  void setQuietGap(Clock::duration gap) { gap_ = gap; }
  void reset() { pending_.clear(); }

 private:
  std::string pending_;
  Clock::time_point last_{};
  Clock::duration gap_ = std::chrono::milliseconds(5);
};

}  // namespace tw::sim
