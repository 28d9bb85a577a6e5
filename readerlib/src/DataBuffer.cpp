#include "readerlib/DataBuffer.h"

#include <algorithm>
#include <cstring>

namespace tw {

DataBuffer TextData(std::string_view text) {
  DataBuffer buffer{};
  const std::size_t n = std::min(text.size(), kBufferSize - 1);
  std::memcpy(buffer.data(), text.data(), n);
  buffer[n] = 0;
  return buffer;
}

DataBuffer CountedData(std::span<const std::uint8_t> bytes) {
  DataBuffer buffer{};
  const std::size_t n = std::min<std::size_t>(bytes.size(), 255);
  buffer[0] = static_cast<std::uint8_t>(n);
  std::copy_n(bytes.begin(), n, buffer.begin() + 1);
  return buffer;
}

std::string_view TextOf(const DataBuffer& buffer) {
  const auto* begin = reinterpret_cast<const char*>(buffer.data());
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, buffer.size()));
  return {begin, end ? static_cast<std::size_t>(end - begin) : buffer.size()};
}

std::span<const std::uint8_t> CountedOf(const DataBuffer& buffer) {
  return {buffer.data() + 1, buffer[0]};
}

std::uint8_t HexNibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  return 0;
}

std::uint8_t HexPairValue(std::string_view text) {
  const std::uint8_t high = text.size() > 0 ? HexNibble(text[0]) : 0;
  const std::uint8_t low = text.size() > 1 ? HexNibble(text[1]) : 0;
  return static_cast<std::uint8_t>(high << 4 | low);
}

std::string ToHex(std::span<const std::uint8_t> bytes, std::string_view separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * (2 + separator.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += separator;
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace tw
