// Count-down timer and stopwatch for answer time-outs and response timing.
#pragma once

#include <chrono>

namespace tw {

class IntervalTimer {
 public:
  using Clock = std::chrono::steady_clock;

  // The monotonic clock always exists on Linux, so high-resolution timing is always on.
  static constexpr bool available() { return true; }

  void start(double milliseconds);
  // Counts down by the time since the last reading; true once nothing remains.
  bool expired();
  // Milliseconds left before expiry (0 when expired), without advancing the reading.
  double remainingMs() const;
  // Stopwatch: milliseconds since start().
  double elapsedMs();

 private:
  Clock::time_point lastReading_ = Clock::now();
  Clock::time_point stopwatchReading_ = Clock::now();
  double remainingSeconds_ = 0;
  double elapsedSeconds_ = 0;
};

}  // namespace tw
