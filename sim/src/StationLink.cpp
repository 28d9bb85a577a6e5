#include "sim/src/StationLink.h"

#include <algorithm>

#include "sim/src/FrameCodec.h"

namespace tw::sim {

StationLink::StationLink(ReaderModel& model) : model_(model) {
  ascii_.setQuietGap(quietGap());
}

StationLink::Clock::duration StationLink::quietGap() const {
  // Three character times at the reader's rate, but never below what thread wake-ups jitter.
  const auto rate = std::max(model_.baudRate(), 1);
  const auto threeChars = std::chrono::microseconds(30'000'000 / rate);
  return std::max<Clock::duration>(threeChars, std::chrono::milliseconds(5));
}

std::vector<ReaderAnswer> StationLink::receive(std::span<const std::uint8_t> bytes, int lineBaud,
                                               Clock::time_point now) {
  std::vector<ReaderAnswer> out;
  endQuietCommand(now, out);
  if (lineBaud != model_.baudRate()) {
    // At a foreign rate the reader sees only framing errors: whatever it was receiving is lost.
    ascii_.reset();
    binary_.reset();
    return out;
  }
  for (auto b : bytes) receiveByte(b, now, out);
  lastByte_ = now;
  return out;
}

void StationLink::receiveByte(std::uint8_t byte, Clock::time_point now, std::vector<ReaderAnswer>& out) {
  // The framing is checked per byte: a reset inside one burst can switch it.
  if (model_.binaryFraming()) {
    ascii_.reset();
    auto frame = binary_.feed(byte);
    if (!frame) return;
    const auto station = model_.stationId();
    if (frame->station != station && frame->station != kBroadcast) return;
    if (frame->payload.empty()) return;
    run(frame->payload, true, out);
  } else {
    binary_.reset();
    auto command = ascii_.feed(static_cast<char>(byte), now, model_);
    if (!command) return;
    const auto* p = reinterpret_cast<const std::uint8_t*>(command->data());
    run({p, command->size()}, false, out);
  }
}

void StationLink::run(std::span<const std::uint8_t> command, bool binary, std::vector<ReaderAnswer>& out) {
  auto reply = model_.executeUnsplit(command, binary);
  // A reset may have changed the rate and the framing; the quiet gap follows the rate.
  ascii_.setQuietGap(quietGap());
  if (!reply) return;
  const bool binaryAnswer = reply->binary;
  const int rate = reply->baudRate;
  out.push_back({std::move(*reply), binaryAnswer, rate});
}

void StationLink::endQuietCommand(Clock::time_point now, std::vector<ReaderAnswer>& out) {
  if (auto command = ascii_.expire(now)) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(command->data());
    run({p, command->size()}, false, out);
  }
  // A frame that stalls is abandoned, so that the next start byte begins a new one.
  if (binary_.inFrame() && now - lastByte_ >= quietGap()) binary_.reset();
}

std::vector<ReaderAnswer> StationLink::poll(Clock::time_point now) {
  std::vector<ReaderAnswer> out;
  endQuietCommand(now, out);
  for (auto& reply : model_.takeSpontaneous(now)) {
    const bool binaryAnswer = reply.binary;
    const int rate = reply.baudRate;
    out.push_back({std::move(reply), binaryAnswer, rate});
  }
  return out;
}

std::optional<StationLink::Clock::time_point> StationLink::deadline() const {
  std::optional<Clock::time_point> next = ascii_.deadline();
  if (binary_.inFrame()) {
    const auto stall = lastByte_ + quietGap();
    next = next ? std::min(*next, stall) : stall;
  }
  if (auto report = model_.nextSpontaneous()) next = next ? std::min(*next, *report) : *report;
  return next;
}

}  // namespace tw::sim
