#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/ReaderSpec.h"
#include "sim/src/AnswerEncoder.h"
#include "sim/src/StationLink.h"

namespace tw::sim {

// Bytes one or more readers put on the line together, and the rate they send them at.
struct Transmission {
  std::vector<std::uint8_t> bytes;
  int baudRate = 0;
};

// Several readers on one serial line. Every reader hears every byte. Binary answers to a
// broadcast go out one after another in reader order; ASCII answers to the same command
// collide (the line carries the AND of the bytes, an idle-high line where a low bit wins).
class Bus {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Bus(const std::vector<ReaderSpec>& readers);

  std::size_t size() const { return links_.size(); }
  ReaderModel& reader(std::size_t index) { return *models_.at(index); }

  std::vector<Transmission> receive(std::span<const std::uint8_t> bytes, int lineBaud, Clock::time_point now);
  std::vector<Transmission> poll(Clock::time_point now);
  std::optional<Clock::time_point> deadline() const;
  AnswerEncoder& encoder() { return encoder_; }

 private:
  struct Heard {
    std::size_t reader;
    ReaderAnswer answer;
  };
  std::vector<Transmission> transmit(std::vector<Heard> heard);

  std::vector<std::unique_ptr<ReaderModel>> models_;
  std::vector<StationLink> links_;
  AnswerEncoder encoder_;
};

}  // namespace tw::sim
