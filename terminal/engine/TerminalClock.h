// Where the Terminal reads the time: its tick pacing, "::sleep" and the PC/SC stopwatch. Tests
// hand in a clock they move by hand, so pauses need no real waiting.
#pragma once

#include <chrono>

namespace tw {

class TerminalClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~TerminalClock() = default;
  virtual TimePoint Now() const = 0;

 protected:
  TerminalClock() = default;
  TerminalClock(const TerminalClock&) = default;
  TerminalClock& operator=(const TerminalClock&) = default;
};

class SteadyTerminalClock final : public TerminalClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace tw
