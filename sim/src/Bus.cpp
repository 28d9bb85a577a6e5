#include "sim/src/Bus.h"

#include <algorithm>

namespace tw::sim {

Bus::Bus(const std::vector<ReaderSpec>& readers) {
  models_.reserve(readers.size());
  links_.reserve(readers.size());
  for (const auto& spec : readers) {
    models_.push_back(std::make_unique<ReaderModel>(spec));
    links_.emplace_back(*models_.back());
  }
}

std::vector<Transmission> Bus::receive(std::span<const std::uint8_t> bytes, int lineBaud, Clock::time_point now) {
  std::vector<Heard> heard;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    for (auto& answer : links_[i].receive(bytes, lineBaud, now)) heard.push_back({i, std::move(answer)});
  }
  return transmit(std::move(heard));
}

std::vector<Transmission> Bus::poll(Clock::time_point now) {
  std::vector<Heard> heard;
  for (std::size_t i = 0; i < links_.size(); ++i) {
    for (auto& answer : links_[i].poll(now)) heard.push_back({i, std::move(answer)});
  }
  return transmit(std::move(heard));
}

std::optional<Bus::Clock::time_point> Bus::deadline() const {
  std::optional<Clock::time_point> next;
  for (const auto& link : links_) {
    if (auto d = link.deadline()) next = next ? std::min(*next, *d) : *d;
  }
  return next;
}

std::vector<Transmission> Bus::transmit(std::vector<Heard> heard) {
  std::vector<Transmission> out;
  // The n-th ASCII answer of each reader of this round shares one transmission with the n-th
  // answers of the others.
  std::vector<std::size_t> textAt;
  std::vector<std::size_t> textCount(links_.size(), 0);
  for (const auto& h : heard) {
    auto bytes = encoder_.encode(h.answer, *models_[h.reader]);
    if (h.answer.binary) {
      out.push_back({std::move(bytes), h.answer.baudRate});
      continue;
    }
    const std::size_t ordinal = textCount[h.reader]++;
    if (ordinal == textAt.size()) {
      textAt.push_back(out.size());
      out.push_back({std::move(bytes), h.answer.baudRate});
      continue;
    }
    auto& line = out[textAt[ordinal]].bytes;
    if (line.size() < bytes.size()) line.resize(bytes.size(), 0xFF);
    for (std::size_t i = 0; i < bytes.size(); ++i) line[i] &= bytes[i];
  }
  return out;
}

}  // namespace tw::sim
