#include "cli/StopSignal.h"

#include <signal.h>

#include <atomic>
#include <csignal>
#include <thread>

namespace tw::cli {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
struct sigaction previousInterrupt {};
struct sigaction previousTerminate {};

void OnStopSignal(int) { stopRequested = 1; }

// Runs on several readers at once each hold one: only the outermost installs and restores, so
// that a signal heard before a run started is not forgotten and the handlers come back in order.
std::atomic<int> holders{0};

}  // namespace

StopSignal::StopSignal() {
  if (holders.fetch_add(1) > 0) return;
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
  if (holders.fetch_sub(1) > 1) return;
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
