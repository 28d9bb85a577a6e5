#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/BusOptions.h"
#include "sim/src/Bus.h"

namespace tw::sim {

// The pseudo-terminal front end behind PtySimulator: owns the terminal, the serving thread
// and the queue of bytes on their way to the client.
class PtyServer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit PtyServer(BusOptions options);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  bool start();
  void stop();
  bool running() const { return running_.load(); }
  const std::string& slavePath() const { return slavePath_; }
  Bus& bus() { return bus_; }

  void inject(std::vector<std::uint8_t> bytes);
  void setSilent(bool silent) { silent_.store(silent); }

 private:
  static constexpr std::size_t kMaxQueued = 64 * 1024;  // what the client has not read yet

  bool openTerminal();
  bool createLink();
  void removeLink();
  void closeAll();
  void wake() const;
  void serve();
  int lineBaud() const;
  void enqueue(const std::vector<Transmission>& transmissions, int baud);
  void enqueueBytes(const std::vector<std::uint8_t>& bytes);
  void takeInjected();
  void takeInput(std::span<const std::uint8_t> bytes, Clock::time_point now);
  void feedDueInput(Clock::time_point now);
  void writeDue(Clock::time_point now);
  Clock::duration byteTime() const;

  BusOptions options_;
  Bus bus_;
  int master_ = -1;
  int slave_ = -1;  // held open so that the settings persist and the master never sees a hang-up
  int wake_ = -1;
  std::string slavePath_;
  bool linkCreated_ = false;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> silent_{false};

  std::mutex injectMutex_;
  std::vector<std::uint8_t> injected_;

  // Serving thread only.
  std::deque<std::uint8_t> queue_;
  Clock::time_point paceNext_{};
  // Client bytes still travelling at the line rate, each with the time it has arrived.
  std::deque<std::pair<Clock::time_point, std::uint8_t>> inbox_;
  Clock::time_point inboxNext_{};
};

}  // namespace tw::sim
