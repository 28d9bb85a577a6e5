/*
 * Tests SettingsText, which cuts the text on '[' and ']' and takes the token after the first
 * header whose blank-free name equals the wanted one ignoring case, and SettingsSection, which
 * splits that body into key and value pairs and converts values. A table of cases covers headers,
 * line endings, empty and truncated values and stray bytes. Further tests check key lookup, value
 * conversion, random bytes, and that the one-pass FindSections agrees with a search for each name.
 */
#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/AsciiText.h"
#include "session/SettingsSection.h"
#include "session/SettingsText.h"
#include "session/TextTokenizer.h"

namespace tw {
namespace {

using namespace std::string_literals;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Gives nullopt when the section is absent, otherwise its entries in file order as plain pairs, so
// whole results can be compared with ==.
std::optional<Entries> Read(std::string text, std::string_view section) {
  auto found = SettingsText(std::move(text)).FindSection(section);
  if (!found) return std::nullopt;
  Entries entries;
  for (const SettingsEntry& e : found->Entries()) entries.emplace_back(e.key, e.value);
  return entries;
}

struct FindCase {
  const char* name;
  std::string text;
  std::string_view section;
  std::optional<Entries> expected;
};

// Lets gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class SettingsTextFindTest : public testing::TestWithParam<FindCase> {};

TEST_P(SettingsTextFindTest, FindsTheSectionAndSplitsItsKeys) {
  const FindCase& c = GetParam();
  EXPECT_EQ(Read(c.text, c.section), c.expected);
}

// Each section ends with an empty line, in the form SettingsWriter produces.
const std::string kTwoSections =
    "[Register]\r\nRegister_0_0 = 0A\r\nProtocol_0 = 4A\r\n\r\n"
    "[Terminal]\r\nLogTiming = 1\r\nHighSpeedSelect = 2\r\n\r\n";

// The body is read as blank-free tokens taken in pairs, so "A = b=c" yields only A and b, a line
// without "=" pairs with the next key, and a lone key at a cut-off end is dropped. Only the first
// matching header counts, even when a later one is spelled exactly. The name generator turns each
// case name into the test's suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTextFindTest,
    testing::Values(
        FindCase{"FirstOfWritten", kTwoSections, "Register",
                 Entries{{"Register_0_0", "0A"}, {"Protocol_0", "4A"}}},
        FindCase{"LaterOfWritten", kTwoSections, "Terminal",
                 Entries{{"LogTiming", "1"}, {"HighSpeedSelect", "2"}}},
        FindCase{"Missing", kTwoSections, "KSW", std::nullopt},
        FindCase{"LowerCaseHeaderWithBlanks", "[ re gister ]\r\nA = 1\r\n", "Register",
                 Entries{{"A", "1"}}},
        FindCase{"TabsInHeader", "[\tRegister\t]\r\nA = 1\r\n", "Register", Entries{{"A", "1"}}},
        FindCase{"NoBlanksAroundEquals", "[KSW]\r\nLowTemp=10\r\nPeak=1\r\n", "KSW",
                 Entries{{"LowTemp", "10"}, {"Peak", "1"}}},
        FindCase{"EmptyValueWithBlank", "[K]\r\nLoginKey = \r\nKeyData = 12\r\n", "K",
                 Entries{{"LoginKey", ""}, {"KeyData", "12"}}},
        // Empty tokens are skipped, so the next key slides into the value's place and its
        // own value is left without a partner.
        FindCase{"EmptyValueWithoutBlank", "[K]\r\nLoginKey =\r\nKeyData = 12\r\n", "K",
                 Entries{{"LoginKey", "KeyData"}}},
        FindCase{"InnerBlanksRemoved", "[D]\r\nAuthData = 00 11 22\r\nCom Set = 3\r\n", "D",
                 Entries{{"AuthData", "001122"}, {"ComSet", "3"}}},
        FindCase{"FirstOfTwoSameSections",
                 "[Register]\r\nA = 1\r\n\r\n[Register]\r\nA = 2\r\nB = 3\r\n\r\n", "Register",
                 Entries{{"A", "1"}}},
        FindCase{"FirstEvenWhenSpelledDifferently",
                 "[REGISTER]\r\nA = 1\r\n\r\n[Register]\r\nA = 2\r\n", "Register",
                 Entries{{"A", "1"}}},
        FindCase{"EmptySection", "[ISOCommands]\r\n\r\n[KSW]\r\nPeak = 1\r\n", "ISOCommands",
                 Entries{}},
        FindCase{"HeaderAtTheEnd", "[A]\r\nX = 1\r\n[KSW]", "KSW", Entries{}},
        FindCase{"UnclosedHeader", "[KSW\r\nPeak = 1\r\n", "KSW", std::nullopt},
        FindCase{"LfOnly", "[KSW]\nPeak = 1\nLowTemp = 5\n", "KSW",
                 Entries{{"Peak", "1"}, {"LowTemp", "5"}}},
        FindCase{"CrOnly", "[KSW]\rPeak = 1\rLowTemp = 5\r", "KSW",
                 Entries{{"Peak", "1"}, {"LowTemp", "5"}}},
        FindCase{"BlankLineInside", "[S]\r\nA = 1\r\n\r\nB = 2\r\n\r\n", "S",
                 Entries{{"A", "1"}, {"B", "2"}}},
        FindCase{"TruncatedAfterKey", "[S]\r\nA = 1\r\nB", "S", Entries{{"A", "1"}}},
        FindCase{"TruncatedAfterEquals", "[S]\r\nA = 1\r\nB =", "S", Entries{{"A", "1"}}},
        FindCase{"LineWithoutEqualsPairsWithNextLine", "[S]\r\njunk\r\nA = 1\r\n", "S",
                 Entries{{"junk", "A"}}},
        FindCase{"ValueWithMoreEquals", "[S]\r\nA = b=c\r\n", "S", Entries{{"A", "b"}}},
        FindCase{"NulBytesAreOrdinary", "[S]\r\nA = 1\0 2\r\n"s, "S",
                 Entries{{"A", std::string("1\0" "2", 3)}}},
        FindCase{"Empty", "", "Register", std::nullopt},
        FindCase{"OnlyBrackets", "[[]]][[", "Register", std::nullopt},
        FindCase{"TextBeforeFirstHeader", "garbage\r\n[S]\r\nA = 1\r\n", "S",
                 Entries{{"A", "1"}}},
        FindCase{"NameMustMatchWhole", "[RegisterX]\r\nA = 1\r\n", "Register", std::nullopt}),
    [](const testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// A repeated key resolves to its last occurrence: "sector = 1" then "Sector = 3" gives "3". The
// leading CRLF mirrors the body token that follows a header's "]".
TEST(SettingsSectionTest, LookupIgnoresCaseAndTakesTheLaterOfRepeatedKeys) {
  const auto section = SettingsSection::Parse("\r\nsector = 1\r\nKEY = ff\r\nSector = 3\r\n");
  EXPECT_EQ(section.Find("Sector"), "3");
  EXPECT_EQ(section.Find("Key"), "ff");
  EXPECT_EQ(section.Find("Block"), std::nullopt);
}

// Decimal reads leading digits, so "x7" gives 0, while HexByte counts the 'x' as a zero nibble and
// gives 07h; "123" keeps its low byte 23h. Only a missing key gives nullopt.
TEST(SettingsSectionTest, ConvertsValuesAndLeavesMissingKeysAbsent) {
  const auto section =
      SettingsSection::Parse("\r\nCommand = 4\r\nReg = 123\r\nBad = x7\r\nNeg = -2\r\n");
  EXPECT_EQ(section.Decimal("Command"), 4);
  EXPECT_EQ(section.Decimal("Bad"), 0);  // not a number: 0, the control is still set
  EXPECT_EQ(section.Decimal("Neg"), -2);
  EXPECT_EQ(section.HexByte("Reg"), 0x23);
  EXPECT_EQ(section.HexByte("Bad"), 0x07);
  EXPECT_EQ(section.Decimal("Missing"), std::nullopt);
  EXPECT_EQ(section.HexByte("Missing"), std::nullopt);
}

TEST(SettingsTextTest, SectionOrderInTheFileDoesNotMatter) {
  const std::string reordered =
      "[Terminal]\r\nLogTiming = 1\r\nHighSpeedSelect = 2\r\n\r\n"
      "[Register]\r\nRegister_0_0 = 0A\r\nProtocol_0 = 4A\r\n\r\n";
  for (std::string_view name : {"Register", "Terminal"}) {
    EXPECT_EQ(Read(reordered, name), Read(kTwoSections, name)) << name;
  }
}

// The noise comes from a fixed seed, so every run sees the same bytes around the one real section.
TEST(SettingsTextTest, ArbitraryBytesNeverCrashTheSearch) {
  std::string noise;
  std::uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, and the high byte taken below varies more than the
    // low bits of this generator.
    x = x * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(x >> 24));
  }
  const std::string text = noise + "\r\n[Wiegand]\r\nOperation = 2\r\n\r\n" + noise;
  const SettingsText settings(text);
  for (std::string_view name : {"Register", "Terminal", "KeyManagement"}) {
    (void)settings.FindSection(name);
  }
  // Brackets in the noise cannot swallow the header: "[" and "]" always cut it out as a token.
  const auto wiegand = settings.FindSection("Wiegand");
  ASSERT_TRUE(wiegand.has_value());
  EXPECT_EQ(wiegand->Decimal("Operation"), 2);
}

// The search for all sections at once against the plain search for one name at a time, on
// texts built from header fragments, bodies and stray brackets.
TEST(SettingsTextTest, OnePassSearchMatchesTheSearchForEachName) {
  // Reference search: take the first token whose blank-free text equals the name ignoring case and
  // parse the token after it, an empty body when the header is the last token.
  auto plainSearch = [](std::string_view text, std::string_view name) -> std::optional<Entries> {
    TextTokenizer tokens(text, "[]");
    while (auto token = tokens.Next()) {
      if (EqualsIgnoreCase(RemoveBlanks(*token), name)) {
        Entries entries;
        for (const auto& e : SettingsSection::Parse(tokens.Next().value_or("")).Entries()) {
          entries.emplace_back(e.key, e.value);
        }
        return entries;
      }
    }
    return std::nullopt;
  };
  // "\r\n" is listed twice so line breaks come up twice as often; " k sw " matches KSW only once
  // blanks are removed, and "[KSW]" brings a whole header.
  const std::string_view pieces[] = {"[", "]", "Register", "KSW", " k sw ", "\r\n", "\r\n",
                                     "A = 1", "B=", "Terminal", "[KSW]", "x"};
  const std::array<std::string_view, 3> names = {"Register", "KSW", "Terminal"};
  std::uint32_t seed = 7;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 1103515245u + 12345u;
      // Bits 16 and up of the state choose each of the twelve pieces.
      text += pieces[(seed >> 16) % std::size(pieces)];
    }
    // FindSections gives one optional section per name, in the order of names.
    const auto all = SettingsText(text).FindSections(names);
    for (std::size_t n = 0; n < names.size(); ++n) {
      std::optional<Entries> got;
      if (all[n]) {
        got.emplace();
        for (const auto& e : all[n]->Entries()) got->emplace_back(e.key, e.value);
      }
      // ASSERT stops at the first disagreement and prints the name and the text that caused it.
      ASSERT_EQ(got, plainSearch(text, names[n])) << names[n] << " in " << text;
    }
  }
}

}  // namespace
}  // namespace tw
