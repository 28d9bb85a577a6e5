#include "sim/src/BootloaderState.h"

#include <algorithm>

namespace tw::sim {

namespace {

constexpr std::uint8_t kMarker = 0x06;
constexpr std::uint8_t kMarkerWithEeprom = 0x07;

bool isMarker(std::uint8_t b) { return b == kMarker || b == kMarkerWithEeprom; }

bool isCommand(std::span<const std::uint8_t> payload, char code) {
  return payload.size() == 1 && payload[0] == static_cast<std::uint8_t>(code);
}

}  // namespace

void BootloaderState::enter() {
  active_ = true;
  touched_ = false;
  next_ = 0;
}

bool BootloaderState::expect(std::span<const std::uint8_t> file, const FirmwareKey& key) {
  const auto image = decryptFirmware(file, key);
  if (!image) return false;
  expected_.clear();
  for (std::size_t at = 0; at + kFirmwareChunkSize <= image->size(); at += kFirmwareChunkSize) {
    Frame frame{};
    std::copy_n(image->begin() + static_cast<std::ptrdiff_t>(at), kFrameData, frame.begin());
    expected_.push_back(frame);
  }
  next_ = 0;
  return true;
}

void BootloaderState::answerNextFrames(std::vector<std::uint8_t> answer, unsigned count) {
  for (unsigned i = 0; i < count; ++i) forcedAnswers_.push_back(answer);
}

BootloaderState::Heard BootloaderState::receive(std::span<const std::uint8_t> payload,
                                                std::uint8_t stationId) {
  if (isCommand(payload, 'v')) return {CommandOutcome::ofText(kVersion, false)};
  if (isCommand(payload, 'g')) return {CommandOutcome::ofBytes({stationId})};
  if (isCommand(payload, '.')) return {CommandOutcome::marker('?')};
  if (isCommand(payload, 'x')) {
    // Restarts into the bootloader again, quietly, with the upload to be begun anew.
    next_ = 0;
    return {};
  }
  if (payload.size() != kFrameData) return refuse('F');
  return chunk(payload);
}

BootloaderState::Heard BootloaderState::refuse(char letter) {
  // After any refusal the update has to start again from its first frame.
  next_ = 0;
  return {CommandOutcome::marker(letter)};
}

BootloaderState::Heard BootloaderState::chunk(std::span<const std::uint8_t> frame) {
  ++framesHeard_;
  if (!forcedAnswers_.empty()) {
    const auto answer = std::move(forcedAnswers_.front());
    forcedAnswers_.pop_front();
    if (answer.empty()) return {};
    const std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
    return {CommandOutcome::ofText(text, text != "W" && text != "R")};
  }
  // Without an image it could take, the bootloader rejects the firmware type.
  if (expected_.empty()) return refuse('X');

  // A first frame may come at any time: the host starts over after a failure.
  const Frame& first = expected_.front();
  const bool restart = isMarker(frame[0]) && std::equal(frame.begin() + 1, frame.end(), first.begin() + 1);
  if (!restart && next_ == 0) return refuse('F');
  const std::size_t index = restart ? 0 : next_;
  if (!restart && (index >= expected_.size() || !std::equal(frame.begin(), frame.end(), expected_[index].begin()))) {
    return refuse('E');
  }

  if (restart) received_.clear();
  received_.insert(received_.end(), frame.begin(), frame.end());
  touched_ = true;
  next_ = index + 1;
  if (next_ < expected_.size()) return {CommandOutcome::ofText("W", false)};
  ++completed_;
  next_ = 0;
  return {CommandOutcome::ofText("R", false), true};
}

}  // namespace tw::sim
