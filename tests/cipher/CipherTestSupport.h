// Hex conversions for readable test vectors.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"

namespace tw::test {

inline std::vector<std::uint8_t> Bytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(HexPairValue(hex.substr(i, 2)));
  return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::string_view first, std::string_view second) {
  std::vector<std::uint8_t> bytes = Bytes(first);
  const std::vector<std::uint8_t> rest = Bytes(second);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

inline std::vector<std::uint8_t> TextBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes) { return ToHex(bytes); }

}  // namespace tw::test
