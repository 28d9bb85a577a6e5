#include <array>

#include "readerlib/BlockCipher.h"

namespace tw {
namespace {

// Both ISO/IEC 14443-3 CRCs shift least significant bit first with the reflected x^16 + x^12 +
// x^5 + 1; they differ only in the initial value and the final complement.
constexpr std::uint16_t kReflectedPolynomial = 0x8408;

constexpr auto kCrcTable = [] {
  std::array<std::uint16_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    unsigned crc = byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    }
    table[byte] = static_cast<std::uint16_t>(crc);
  }
  return table;
}();

std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count) {
  if (bytes == nullptr) return crc;
  for (std::size_t i = 0; i < count; ++i) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
  }
  return crc;
}

}  // namespace

std::uint16_t CrcA(const std::uint8_t* bytes, std::size_t count) {
  return Crc16(0x6363, bytes, count);
}

std::uint16_t CrcB(const std::uint8_t* bytes, std::size_t count) {
  return static_cast<std::uint16_t>(~Crc16(0xFFFF, bytes, count));
}

}  // namespace tw
