#include <gtest/gtest.h>

#include "ui/HexInputRule.h"

namespace tw {
namespace {

struct FilterCase {
  const char* typed;
  int caret;
  const char* text;
  int expectedCaret;
  bool changed;
};

class HexInputFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(HexInputFilter, KeepsUpperCaseHexDigitsAndMovesTheCaretBack) {
  const FilterCase& c = GetParam();
  const HexInputResult result = HexInputRule::Filter(c.typed, c.caret);
  EXPECT_EQ(result.text, c.text);
  EXPECT_EQ(result.caret, c.expectedCaret);
  EXPECT_EQ(result.changed, c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexInputFilter,
    ::testing::Values(FilterCase{"g1", 2, "1", 1, true},        // typed "g" before a digit
                      FilterCase{"1g", 2, "1", 1, true},
                      FilterCase{"0A", 2, "0A", 2, false},      // nothing to do
                      FilterCase{"ab", 2, "AB", 2, true},       // only the case changes
                      FilterCase{"ff 00", 5, "FF00", 4, true},  // pasted with a blank
                      FilterCase{"x-y:z", 5, "", 0, true},      // nothing survives
                      FilterCase{"G1", 1, "1", 0, true},        // caret in front of the removed G
                      FilterCase{"zz1", 1, "1", 0, true},       // never before the start
                      FilterCase{"12", 9, "12", 2, false},      // never past the end
                      FilterCase{"", 0, "", 0, false},
                      FilterCase{"\xC4" "1", 2, "1", 1, true}));  // a non-ASCII byte

TEST(HexInputRuleTest, PadLeftFillsToTheFieldWidth) {
  EXPECT_EQ(HexInputRule::PadLeft("5", 2), "05");
  EXPECT_EQ(HexInputRule::PadLeft("", 2), "00");
  EXPECT_EQ(HexInputRule::PadLeft("AB", 2), "AB");
  EXPECT_EQ(HexInputRule::PadLeft("ABC", 2), "ABC");
  EXPECT_EQ(HexInputRule::PadLeft("1", 4), "0001");
}

}  // namespace
}  // namespace tw
