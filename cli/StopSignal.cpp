#include "cli/StopSignal.h"

#include <signal.h>

#include <csignal>
#include <thread>

namespace tw::cli {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

void OnStopSignal(int) { stopRequested = 1; }

}  // namespace

StopSignal::StopSignal() {
  stopRequested = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The handler goes away after the first signal: a second one ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, &previousInterrupt);
  sigaction(SIGTERM, &action, &previousTerminate);
}

StopSignal::~StopSignal() {
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGTERM, &previousTerminate, nullptr);
}

bool StopSignal::Requested() { return stopRequested != 0; }

bool StopSignal::Wait(std::chrono::milliseconds time) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + time;
  constexpr std::chrono::milliseconds kSlice{20};
  while (!Requested()) {
    const Clock::time_point now = Clock::now();
    if (now >= end) return true;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, kSlice));
  }
  return false;
}

}  // namespace tw::cli
