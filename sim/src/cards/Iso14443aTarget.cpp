/*
 * Answers the ISO 14443-A activation frames for a simulated card with a fixed UID, ATQA low byte,
 * SAK and ATS. REQA/WUPA get the ATQA. SELECT cascade levels run anticollision and select over the
 * UID. RATS returns the ATS. PPS is acknowledged, and HLTA or DESELECT halt the card. One `state_`
 * field gates the steps: short frames set Ready, a final-level select sets Active, RATS sets
 * Protocol, and HLTA or DESELECT set Halted.
 */
#include "sim/src/cards/Iso14443aTarget.h"

#include <algorithm>

namespace tw::sim {

namespace {

constexpr std::uint8_t kReqa = 0x26;
constexpr std::uint8_t kWupa = 0x52;
constexpr std::uint8_t kHalt = 0x50;
constexpr std::uint8_t kRats = 0xE0;
constexpr std::uint8_t kPpsMask = 0xF0;
constexpr std::uint8_t kPps = 0xD0;
constexpr std::uint8_t kDeselect = 0xC2;
constexpr std::uint8_t kDeselectWithCid = 0xCA;
constexpr std::uint8_t kCascadeTag = 0x88;
constexpr std::uint8_t kSakMoreLevels = 0x04;
constexpr std::uint8_t kSelectCl1 = 0x93;
constexpr std::uint8_t kNvbFullSelect = 0x70;

// UID sizes up to 4 bytes need one cascade level, up to 7 need two, and longer ones need three.
std::size_t levelsOf(std::size_t uidSize) { return uidSize <= 4 ? 1 : uidSize <= 7 ? 2 : 3; }

}  // namespace

Iso14443aTarget::Iso14443aTarget(std::vector<std::uint8_t> uid, std::uint8_t atqaLow, std::uint8_t sak,
                                 std::vector<std::uint8_t> ats)
    : uid_(std::move(uid)), sak_(sak), ats_(std::move(ats)) {
  // ATQA bits 7..6 give the UID size; it travels low byte first.
  const std::size_t levels = levelsOf(uid_.size());
  // A 7-byte UID has two levels, so 0x40 is ORed into the low byte.
  atqa_ = {static_cast<std::uint8_t>(atqaLow | ((levels - 1) << 6)), 0x00};
}

std::vector<std::uint8_t> Iso14443aTarget::cascadeLevel(std::size_t level) const {
  const std::size_t levels = levelsOf(uid_.size());
  std::vector<std::uint8_t> bytes;
  // Every level but the last starts with the cascade tag and carries three UID bytes.
  const std::size_t first = level * 3;
  if (level + 1 < levels) {
    bytes.push_back(kCascadeTag);
    bytes.insert(bytes.end(), uid_.begin() + static_cast<long>(first), uid_.begin() + static_cast<long>(first + 3));
  } else {
    bytes.insert(bytes.end(), uid_.begin() + static_cast<long>(first), uid_.end());
  }
  // Pads a short last level to four bytes, then appends the BCC, the XOR of those four.
  bytes.resize(4, 0x00);
  bytes.push_back(static_cast<std::uint8_t>(bytes[0] ^ bytes[1] ^ bytes[2] ^ bytes[3]));
  return bytes;
}

CardAnswer Iso14443aTarget::anticollision(CardFrame f) {
  // SELECT codes 93h, 95h and 97h map to levels 0, 1 and 2.
  const std::size_t level = static_cast<std::size_t>(f[0] - kSelectCl1) / 2;
  if (level >= levelsOf(uid_.size()) || state_ == State::Halted || state_ == State::Idle) return std::nullopt;
  const auto expected = cascadeLevel(level);
  if (f[1] == kNvbFullSelect) {
    // A full select carries SEL, NVB and the five level bytes (four plus BCC), so the frame must
    // be 7 bytes and match exactly.
    if (f.size() != 2 + expected.size() || !std::equal(expected.begin(), expected.end(), f.begin() + 2)) return std::nullopt;
    const bool last = level + 1 == levelsOf(uid_.size());
    if (last) state_ = State::Active;
    // Before the last level the answer is the cascade SAK, and the card stays unselected.
    return std::vector<std::uint8_t>{last ? sak_ : kSakMoreLevels};
  }
  // Anticollision with whole known bytes: the card sends the rest of its level.
  const std::size_t known = static_cast<std::size_t>(f[1] >> 4);
  // The NVB low nibble must be zero, meaning whole bytes only. The high nibble counts SEL and NVB
  // too, so 2 to 6 means 0 to 4 known level bytes. NVB 70h is caught above as a full select.
  if ((f[1] & 0x0F) != 0 || known < 2 || known > 6 || f.size() != known) return std::nullopt;
  if (!std::equal(f.begin() + 2, f.end(), expected.begin())) return std::nullopt;
  // Returns what the reader lacks. NVB 20h gets all five bytes, and NVB 40h gets the last three.
  return std::vector<std::uint8_t>(expected.begin() + static_cast<long>(known - 2), expected.end());
}

CardAnswer Iso14443aTarget::transceive(CardFrame f, FrameKind kind) {
  // Vicinity and bitwise frames are not part of this protocol and get no answer.
  if (f.empty() || kind == FrameKind::Vicinity || kind == FrameKind::Bitwise) return std::nullopt;
  if (kind == FrameKind::Short) {
    if (f.size() != 1) return std::nullopt;
    // A halted card wakes only to WUPA; the simulated card answers REQA in every other state.
    if (f[0] == kWupa || (f[0] == kReqa && state_ != State::Halted)) {
      state_ = State::Ready;
      return atqa_;
    }
    return std::nullopt;
  }
  if (state_ == State::Halted) return std::nullopt;
  const std::uint8_t cmd = f[0];
  // HLTA is 50h 00h. It halts the card and, like every halted state, gets no reply.
  if (cmd == kHalt && f.size() == 2 && f[1] == 0x00) {
    state_ = State::Halted;
    return std::nullopt;
  }
  if ((cmd == kSelectCl1 || cmd == kSelectCl1 + 2 || cmd == kSelectCl1 + 4) && f.size() >= 2) return anticollision(f);
  if (cmd == kRats && f.size() == 2) {
    state_ = State::Protocol;
    return ats_;
  }
  // Any PPS start byte D0h–DFh with one or two parameter bytes is acknowledged by echoing the
  // start byte.
  if ((cmd & kPpsMask) == kPps && (f.size() == 2 || f.size() == 3)) return std::vector<std::uint8_t>{cmd};
  if ((cmd == kDeselect && f.size() == 1) || (cmd == kDeselectWithCid && f.size() == 2)) {
    state_ = State::Halted;
    // DESELECT is answered by echoing the frame, with its CID if present, and leaves the card
    // halted so only WUPA wakes it.
    return std::vector<std::uint8_t>(f.begin(), f.end());
  }
  return std::nullopt;
}

}  // namespace tw::sim
