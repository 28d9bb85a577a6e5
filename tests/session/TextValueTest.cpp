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
  EXPECT_EQ(RemoveBlanks(" a\tb c "), "abc");
}

}  // namespace
}  // namespace tw
