#include "sim/src/cards/TypeBCard.h"

#include <algorithm>

namespace tw::sim {

namespace {

constexpr std::uint8_t kRequest = 0x05;    // REQB / WUPB: 05h AFI PARAM
constexpr std::uint8_t kWakeUpBit = 0x08;  // in PARAM
constexpr std::uint8_t kAttrib = 0x1D;
constexpr std::uint8_t kHalt = 0x50;
constexpr std::uint8_t kDeselect = 0xC2;
constexpr std::uint8_t kDeselectWithCid = 0xCA;
constexpr std::uint8_t kAtqbTag = 0x50;
constexpr std::size_t kPupiSize = 4;

}  // namespace

std::vector<std::uint8_t> TypeBCard::select() {
  state_ = State::Active;
  return image_.uid;
}

std::vector<std::uint8_t> TypeBCard::atqb() const {
  // PUPI, four bytes of application data, protocol info: 106 kbit/s only; frames up to 256
  // bytes, ISO 14443-4; FWI 7, CID supported.
  std::vector<std::uint8_t> answer(1 + kPupiSize + 7, 0x00);
  answer[0] = kAtqbTag;
  for (std::size_t i = 0; i < kPupiSize && i < image_.uid.size(); ++i) answer[1 + i] = image_.uid[i];
  answer[answer.size() - 2] = 0x81;
  answer[answer.size() - 1] = 0x71;
  return answer;
}

bool TypeBCard::isPupi(CardFrame bytes) const {
  return bytes.size() == kPupiSize && image_.uid.size() == kPupiSize &&
         std::equal(bytes.begin(), bytes.end(), image_.uid.begin());
}

CardAnswer TypeBCard::transceive(CardFrame f, FrameKind kind) {
  if (f.empty() || kind != FrameKind::Standard) return std::nullopt;
  if (f[0] == kRequest && f.size() == 3) {
    // AFI 00h asks every card; this card's AFI is 00h, so it answers no other.
    if (f[1] != 0x00) return std::nullopt;
    const bool wakeUp = (f[2] & kWakeUpBit) != 0;
    if (state_ == State::Halted && !wakeUp) return std::nullopt;
    state_ = State::Ready;
    return atqb();
  }
  if (state_ == State::Halted) return std::nullopt;
  if (f[0] == kAttrib && f.size() >= 1 + kPupiSize + 4 && isPupi(f.subspan(1, kPupiSize))) {
    state_ = State::Active;
    return std::vector<std::uint8_t>{0x00};  // MBLI 0, CID 0
  }
  if (f[0] == kHalt && f.size() == 1 + kPupiSize && isPupi(f.subspan(1))) {
    state_ = State::Halted;
    return std::vector<std::uint8_t>{0x00};
  }
  if ((f[0] == kDeselect && f.size() == 1) || (f[0] == kDeselectWithCid && f.size() == 2)) {
    state_ = State::Halted;
    return std::vector<std::uint8_t>(f.begin(), f.end());
  }
  return std::nullopt;
}

}  // namespace tw::sim
