// Small helpers shared by the command-encoding tests: test data is written as hex text and
// turned into either framing's buffer here, independently of the library's own hex helpers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "readerlib/CommandEncoding.h"
#include "readerlib/DataBuffer.h"

namespace tw::test {

inline std::vector<std::uint8_t> BytesOfHex(std::string_view hex) {
  auto nibble = [hex](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    ADD_FAILURE() << "test data is not upper-case hex: " << hex;
    return 0;
  };
  std::vector<std::uint8_t> bytes;
  if (hex.size() % 2 != 0) ADD_FAILURE() << "odd-length test data: " << hex;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return bytes;
}

// The same hex data in the form the given framing carries it.
inline DataBuffer FramedData(std::string_view hex, bool binaryFraming) {
  if (!binaryFraming) return TextData(hex);
  DataBuffer buffer{};
  const auto bytes = BytesOfHex(hex);
  buffer[0] = static_cast<std::uint8_t>(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) buffer[i + 1] = bytes[i];
  return buffer;
}

inline std::string CountedHex(const DataBuffer& buffer) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 1; i <= buffer[0]; ++i) {
    text += kDigits[buffer[static_cast<std::size_t>(i)] >> 4];
    text += kDigits[buffer[static_cast<std::size_t>(i)] & 0x0F];
  }
  return text;
}

// Hex text of the data as the given framing holds it.
inline std::string DataHex(const DataBuffer& buffer, bool binaryFraming) {
  return binaryFraming ? CountedHex(buffer) : std::string(TextOf(buffer));
}

inline constexpr std::initializer_list<TranslationSet> kAllSets{
    TranslationSet::Bootloader, TranslationSet::Zwyn,     TranslationSet::Iso09,
    TranslationSet::Qvr,        TranslationSet::Mifare015, TranslationSet::Mifare1,
    TranslationSet::Mifare014,  TranslationSet::Korvatin0, TranslationSet::Plenivox,
    TranslationSet::Unknown,
};

inline std::string_view SetName(TranslationSet set) {
  switch (set) {
    case TranslationSet::Bootloader: return "Bootloader";
    case TranslationSet::Zwyn: return "Zwyn 2";
    case TranslationSet::Iso09: return "ISO 0.9";
    case TranslationSet::Qvr: return "QVR";
    case TranslationSet::Mifare015: return "Mifare 0.15";
    case TranslationSet::Mifare1: return "Mifare 1";
    case TranslationSet::Mifare014: return "Mifare 0.14";
    case TranslationSet::Korvatin0: return "KORVATIN 0";
    case TranslationSet::Plenivox: return "Plenivox";
    case TranslationSet::Unknown: return "Unknown";
  }
  return "unlisted set";
}

inline std::string_view FramingName(bool binaryFraming) { return binaryFraming ? "binary" : "ASCII"; }

}  // namespace tw::test
