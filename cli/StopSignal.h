// Ctrl+C (or SIGTERM) ends a running send or macro after the current exchange, the way the
// Terminal's "Stop" button does, so that the log is still saved. A second signal ends the
// program at once.
#pragma once

#include <chrono>

namespace tw::cli {

class StopSignal {
 public:
  // Installs the handlers for the lifetime of this object; the previous ones come back after.
  StopSignal();
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  static bool Requested();
  // Waits the time, or less when a stop is requested meanwhile. False when stopped.
  static bool Wait(std::chrono::milliseconds time);
};

}  // namespace tw::cli
