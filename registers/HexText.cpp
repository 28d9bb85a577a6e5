#include "HexText.h"

namespace tw {
namespace {

std::uint32_t Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return 0;
}

}  // namespace

std::uint32_t HexText::Value(std::string_view text) {
  std::uint32_t value = 0;
  unsigned shift = 0;
  for (auto it = text.rbegin(); it != text.rend() && shift < 32; ++it, shift += 4) {
    value |= Nibble(*it) << shift;
  }
  return value;
}

std::uint8_t HexText::ByteValue(std::string_view text) {
  return static_cast<std::uint8_t>(Value(text) & 0xFF);
}

std::string HexText::Byte(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace tw
