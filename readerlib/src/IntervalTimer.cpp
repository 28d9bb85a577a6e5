#include "readerlib/src/IntervalTimer.h"

namespace tw {

namespace {
double SecondsBetween(IntervalTimer::Clock::time_point from, IntervalTimer::Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}
}  // namespace

void IntervalTimer::start(double milliseconds) {
  remainingSeconds_ = milliseconds * 0.001;
  elapsedSeconds_ = 0;
  lastReading_ = stopwatchReading_ = Clock::now();
}

bool IntervalTimer::expired() {
  const auto now = Clock::now();
  remainingSeconds_ -= SecondsBetween(lastReading_, now);
  lastReading_ = now;
  return remainingSeconds_ <= 0;
}

double IntervalTimer::remainingMs() const {
  const double left = remainingSeconds_ - SecondsBetween(lastReading_, Clock::now());
  return left > 0 ? left * 1000.0 : 0.0;
}

double IntervalTimer::elapsedMs() {
  const auto now = Clock::now();
  elapsedSeconds_ += SecondsBetween(stopwatchReading_, now);
  stopwatchReading_ = now;
  return elapsedSeconds_ * 1000.0;
}

}  // namespace tw
