#include "sim/pcsc-driver/ContactlessCard.h"

namespace tw::sim::pcsc {
namespace {

std::vector<std::uint8_t> Status(std::uint8_t sw1, std::uint8_t sw2) { return {sw1, sw2}; }

bool KnownClass(std::uint8_t cla) {
  const std::uint8_t high = cla & 0xF0;
  return cla == 0xFF || high == 0x00 || high == 0x80 || high == 0x90;
}

// Le of a short APDU: 0 means 256. No Le (case 1 or 3) means as much as there is.
std::size_t ExpectedLength(std::span<const std::uint8_t> apdu, std::size_t fallback) {
  if (apdu.size() != 5) return fallback;
  return apdu[4] == 0 ? 256 : apdu[4];
}

}  // namespace

std::vector<std::uint8_t> ContactlessCard::Respond(std::span<const std::uint8_t> apdu,
                                                   std::span<const std::uint8_t> uid) {
  if (apdu.size() < 4) return Status(0x67, 0x00);
  const std::uint8_t cla = apdu[0], ins = apdu[1], p1 = apdu[2], p2 = apdu[3];
  if (!KnownClass(cla)) return Status(0x6E, 0x00);

  if (cla == 0xFF && ins == 0xCA) {
    if (p1 != 0x00 || p2 != 0x00) return Status(0x6A, 0x81);
    const std::size_t le = ExpectedLength(apdu, uid.size());
    if (le < uid.size() && apdu.size() == 5 && apdu[4] != 0)
      return Status(0x6C, static_cast<std::uint8_t>(uid.size()));
    std::vector<std::uint8_t> answer(uid.begin(), uid.end());
    answer.push_back(0x90);
    answer.push_back(0x00);
    return answer;
  }
  if (cla != 0xFF && ins == 0xA4) return Status(0x90, 0x00);
  if (cla != 0xFF && ins == 0x84) {
    if (p1 != 0x00 || p2 != 0x00) return Status(0x6A, 0x86);
    std::vector<std::uint8_t> answer;
    const std::size_t le = ExpectedLength(apdu, 8);
    for (std::size_t i = 0; i < le; ++i) {
      // xorshift32: deterministic, so runs can be compared.
      challenge_ ^= challenge_ << 13;
      challenge_ ^= challenge_ >> 17;
      challenge_ ^= challenge_ << 5;
      answer.push_back(static_cast<std::uint8_t>(challenge_));
    }
    answer.push_back(0x90);
    answer.push_back(0x00);
    return answer;
  }
  return Status(0x6D, 0x00);
}

}  // namespace tw::sim::pcsc
