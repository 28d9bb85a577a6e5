/*
 * Computes the two reflected CRC-16 variants of ISO/IEC 14443-3 with one bitwise loop that differ
 * only in start value and final complement, and appends or checks the X-25 one low byte first.
 */
#include "sim/src/cards/Crc16.h"

namespace tw::sim {

namespace {

std::uint16_t reflected8408(std::span<const std::uint8_t> bytes, std::uint16_t reg) {
  for (std::uint8_t b : bytes) {
    reg ^= b;
    for (int bit = 0; bit < 8; ++bit) {
      // Each bit shifts the register right; when the bit shifted out was set, the reflected
      // polynomial is folded back in.
      reg = (reg & 1u) != 0 ? static_cast<std::uint16_t>((reg >> 1) ^ 0x8408u) : static_cast<std::uint16_t>(reg >> 1);
    }
  }
  return reg;
}

}  // namespace

std::uint16_t crc16X25(std::span<const std::uint8_t> bytes) { return static_cast<std::uint16_t>(~reflected8408(bytes, 0xFFFF)); }

std::uint16_t crcA(std::span<const std::uint8_t> bytes) { return reflected8408(bytes, 0x6363); }

std::vector<std::uint8_t> withCrc16X25(std::vector<std::uint8_t> bytes) {
  const std::uint16_t crc = crc16X25(bytes);
  bytes.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(crc >> 8));
  return bytes;
}

bool endsWithCrc16X25(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return false;
  // Fewer than two bytes cannot hold a CRC; otherwise the CRC of all but the last two bytes is
  // compared, low byte first.
  const std::uint16_t crc = crc16X25(bytes.first(bytes.size() - 2));
  return bytes[bytes.size() - 2] == (crc & 0xFF) && bytes[bytes.size() - 1] == (crc >> 8);
}

}  // namespace tw::sim
