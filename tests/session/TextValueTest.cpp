/*
 * Pins the conversions under SettingsSection. DecimalValue skips leading white space, takes an
 * optional sign and the digits up to the first other character, and saturates at the int32 limits.
 * HexValue reads from the last character back, one nibble per character, with non-hex characters
 * counting zero, and HexByteValue keeps the low byte. The case helpers fold ASCII letters only.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "session/AsciiText.h"
#include "session/TextValue.h"

namespace tw {
namespace {

TEST(TextValueTest, DecimalTakesLeadingDigitsAndGivesZeroForTheRest) {
  struct Case {
    std::string_view text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"0", 0},       {"1", 1},          {"42", 42},          {"-3", -3},
      {"+7", 7},      {"12abc", 12},     {"abc", 0},          {"", 0},
      {"-", 0},       {" 5", 5},         {"\t\r\n9", 9},      {"0x1F", 0},
      {"007", 7},     {"3.9", 3},        {"2147483647", 2147483647},
      {"2147483648", 2147483647},        {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},  {"-99999999999999999999", -2147483647 - 1},
  };
  // "2147483648" clamps to INT32_MAX and "-99999999999999999999" to INT32_MIN; "0x1F" stops at the
  // 'x', leaving 0.
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextValueTest, HexReadsBackwardsWithForeignCharactersKeepingTheirPlace) {
  struct Case {
    std::string_view text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {"", 0x0},
      {"0", 0x0},
      {"A5", 0xA5},
      {"a5", 0xA5},
      {"fF", 0xFF},
      {"123", 0x123},
      {"G1", 0x01},         // G counts 0 but still takes the high nibble
      {"1G", 0x10},
      {"1 2", 0x102},       // so does a blank
      {"-1", 0x01},
      {"DEADBEEF", 0xDEADBEEF},
      {"1DEADBEEF", 0xDEADBEEF},  // digits beyond 32 bits fall off the top
      {"xyz", 0x0},
  };
  // Reading from the end, "1 2" puts '2' in nibble 0, the blank as 0 in nibble 1 and '1' in nibble
  // 2, giving 102h; a ninth digit is shifted past bit 31 and lost.
  for (const Case& c : cases) EXPECT_EQ(HexValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextValueTest, HexByteKeepsTheLowEightBits) {
  EXPECT_EQ(HexByteValue("123"), 0x23);
  EXPECT_EQ(HexByteValue("5"), 0x05);
  EXPECT_EQ(HexByteValue("C8"), 0xC8);
  EXPECT_EQ(HexByteValue("zz"), 0x00);
}

TEST(TextValueTest, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_TRUE(EqualsIgnoreCase("MyD-S", "myd-s"));
  EXPECT_FALSE(EqualsIgnoreCase("Register", "Registe"));
  EXPECT_FALSE(EqualsIgnoreCase("\xC4", "\xE4"));  // Latin-1 letters stay apart
  EXPECT_FALSE(EqualsIgnoreCase("[", "{"));          // 5Bh and 7Bh differ by the case bit
  EXPECT_TRUE(StartsWithIgnoreCase("kro rfid to pc/sc 01", "Kro RFID to PC/SC"));
  // Only A to Z are lowered; the byte C4h passes through unchanged.
  EXPECT_EQ(AsciiLowerText("COM1 \xC4"), "com1 \xC4");
  EXPECT_TRUE(LessIgnoreCase("apple", "Banana"));
  EXPECT_FALSE(LessIgnoreCase("ABC", "abc"));
  EXPECT_FALSE(LessIgnoreCase("abc", "ABC"));
  // "ABC" and "abc" fold to the same text, so neither sorts before the other.
  EXPECT_TRUE(LessIgnoreCase("Z", "\xC4"));  // bytes above 7Fh sort after ASCII, unfolded
  EXPECT_EQ(RemoveBlanks(" a\tb c "), "abc");
}

TEST(HexTextTest, ValueReadsFromTheEndWithNonDigitsCountingZero) {
  const struct {
    const char* text;
    std::uint32_t value;
    std::uint8_t byte;
  } rows[] = {
      {"3F", 0x3F, 0x3F},   {"3f", 0x3F, 0x3F},   {"123", 0x123, 0x23}, {"", 0, 0},
      {"?", 0, 0},          {"g1", 0x01, 0x01},   {"1g", 0x10, 0x10},   {"ERR", 0xE00, 0x00},
      {"0A\r\n", 0xA00, 0}, {"123456789", 0x23456789, 0x89},
      {"FFFFFFFFFFFFFFFFFFFF1", 0xFFFFFFF1, 0xF1},
  };
  // In "ERR" both R count zero in nibbles 0 and 1 and E lands in nibble 2, giving E00h with a zero
  // low byte; "0A\r\n" is pushed up two nibbles the same way.
  for (const auto& row : rows) {
    EXPECT_EQ(HexValue(row.text), row.value) << row.text;
    EXPECT_EQ(HexByteValue(row.text), row.byte) << row.text;
  }
}

// HexByteText pads every byte to two digits.
TEST(HexTextTest, ByteIsTwoUpperCaseDigits) {
  EXPECT_EQ(HexByteText(0x00), "00");
  EXPECT_EQ(HexByteText(0x0A), "0A");
  EXPECT_EQ(HexByteText(0xFE), "FE");
}

}  // namespace
}  // namespace tw
