// An in-memory line: what the "reader" sends is queued up front, what the host writes is kept.
// Lets the answer assembly and the trace run without a device (unit tests, fuzzing).
#pragma once

#include <deque>
#include <vector>

#include "readerlib/src/ByteLine.h"

namespace tw {

class MemoryLine final : public ByteLine {
 public:
  void queue(std::span<const std::uint8_t> bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }
  const std::vector<std::uint8_t>& written() const { return written_; }
  bool drained() const { return incoming_.empty(); }

  bool open(const std::string&, int) override { return open_ = true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool isAlive() const override { return open_; }
  // Never waits: an empty queue is a quiet line.
  std::optional<std::uint8_t> readByte(int) override {
    if (incoming_.empty()) return std::nullopt;
    const std::uint8_t byte = incoming_.front();
    incoming_.pop_front();
    return byte;
  }
  int write(std::span<const std::uint8_t> bytes) override {
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    return static_cast<int>(bytes.size());
  }
  void purge() override {}
  void setDtr(bool) override {}
  void setRts(bool) override {}

 private:
  std::deque<std::uint8_t> incoming_;
  std::vector<std::uint8_t> written_;
  bool open_ = false;
};

}  // namespace tw
