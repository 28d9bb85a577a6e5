// Hexadecimal text as the register page reads and writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class HexText {
 public:
  // Read from the last character backwards, four bits per character: "0"-"9" and "a"-"f" in
  // either case count their value, any other character counts 0 but keeps its place. Digits
  // beyond the low 32 bits are dropped ("123" as a byte is 23h, "?" is 0).
  static std::uint32_t Value(std::string_view text);
  static std::uint8_t ByteValue(std::string_view text);
  // Two upper-case digits.
  static std::string Byte(std::uint8_t value);
};

}  // namespace tw
