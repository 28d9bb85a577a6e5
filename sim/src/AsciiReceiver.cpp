#include "sim/src/AsciiReceiver.h"

#include "sim/ReaderModel.h"

namespace tw::sim {

std::optional<std::string> AsciiReceiver::feed(char c, Clock::time_point now, const ReaderModel& model) {
  pending_.push_back(c);
  last_ = now;
  const std::size_t length = model.completeTextCommand(pending_);
  if (length == 0 && pending_.size() < kMaxPending) return std::nullopt;
  // A full buffer ends the command where it stands.
  const std::size_t cut = length != 0 ? length : pending_.size();
  std::string command = pending_.substr(0, cut);
  pending_.erase(0, cut);
  return command;
}

std::optional<std::string> AsciiReceiver::expire(Clock::time_point now) {
  if (pending_.empty() || now - last_ < gap_) return std::nullopt;
  std::string command;
  command.swap(pending_);
  return command;
}

std::optional<AsciiReceiver::Clock::time_point> AsciiReceiver::deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_ + gap_;
}

}  // namespace tw::sim
