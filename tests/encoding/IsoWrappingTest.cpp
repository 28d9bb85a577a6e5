#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "readerlib/CommandEncoding.h"
#include "tests/encoding/EncodingTestData.h"

namespace tw {
namespace {

using test::DataHex;
using test::FramedData;
using test::FramingName;
using test::SetName;

using Sets = std::initializer_list<TranslationSet>;
constexpr Sets kAllIso{TranslationSet::Zwyn, TranslationSet::Plenivox, TranslationSet::Mifare015,
                       TranslationSet::Mifare1, TranslationSet::Mifare014};
constexpr Sets kZwynLike{TranslationSet::Zwyn, TranslationSet::Plenivox};
constexpr Sets kMifareLike{TranslationSet::Mifare015, TranslationSet::Mifare1,
                           TranslationSet::Mifare014};
constexpr Sets kTypeB{TranslationSet::Zwyn, TranslationSet::Plenivox, TranslationSet::Mifare015};

struct Translated {
  std::string code;
  DataBuffer data;
};

Translated Translate(TranslationSet set, bool binary, std::string_view name, const DataBuffer& in) {
  Translated out{std::string(name), in};
  TranslateCommand(set, binary, out.code, out.data);
  return out;
}

// One input, given as hex and sent in both framings; the wrapped data expected in each.
struct WrapCase {
  std::string_view command;
  Sets sets;
  std::string_view input;
  std::string_view ascii;
  std::string_view binary;
};

const WrapCase kWrapCases[] = {
    // Fixed payloads replace whatever the caller passed.
    {"iso reqa", kAllIso, "FFEE", "01E326", "01E326"},
    {"iso wupa", kAllIso, "", "01E352", "01E352"},
    {"iso reqb", kTypeB, "1234", "030F050000", "030F050000"},
    {"iso wupb", kTypeB, "", "030F050008", "030F050008"},
    {"iso hlta", kZwynLike, "AB", "0002000F0063635000", "0002000F0063635000"},
    {"iso hlta", kMifareLike, "AB", "020F5000", "020F5000"},
    // Length-prefixed payloads.
    {"iso apdu", kAllIso, "0A0B0C", "030F0A0B0C", "030F0A0B0C"},
    {"iso apdu", kAllIso, "", "000F", "000F"},
    {"iso attrib", kTypeB, "11223344", "050F1D11223344", "050F1D11223344"},
    {"iso hltb", kTypeB, "11223344", "050F5011223344", "050F5011223344"},
    {"iso slotmarker", kTypeB, "05", "010F05", "010F05"},
    // RATS: the family decides the parameter bits; only binary keeps bytes after the first.
    {"iso rats", kZwynLike, "05", "020FE085", "020FE085"},
    {"iso rats", kMifareLike, "05", "020FE025", "020FE025"},
    {"iso rats", kZwynLike, "F5AABB", "020FE085", "020FE085AABB"},
    {"iso rats", kMifareLike, "F5AABB", "020FE025", "020FE025AABB"},
    {"iso rats", kZwynLike, "", "020FE080", "020FE080"},
    {"iso rats", kMifareLike, "", "020FE020", "020FE020"},
    // PPS: one-byte and two-byte forms; only binary masks the second byte.
    {"iso pps", kZwynLike, "03", "020FD301", "020FD301"},
    {"iso pps", kZwynLike, "F3", "020FD301", "020FD301"},
    {"iso pps", kZwynLike, "", "020FD001", "020FD001"},
    {"iso pps", kZwynLike, "12F4", "030FD211F4", "030FD21104"},
    {"iso pps", kZwynLike, "12F4FF", "030FD211F4", "030FD21104"},
    // Select: options 0Fh only when the data begins with 70h.
    {"iso sel1", kAllIso, "7011223344", "060F937011223344", "060F937011223344"},
    {"iso sel1", kAllIso, "20", "02039320", "02039320"},
    {"iso sel1", kAllIso, "0770", "03039307 70", "03039307 70"},
    {"iso sel1", kAllIso, "", "010393", "010393"},
    {"iso sel2", kAllIso, "7011223344", "060F957011223344", "060F957011223344"},
    {"iso sel3", kAllIso, "88112233", "05039788112233", "05039788112233"},
};

std::string WithoutBlanks(std::string_view hex) {
  std::string out;
  for (char c : hex) {
    if (c != ' ') out += c;
  }
  return out;
}

TEST(IsoWrapping, EachFormInBothFramingsForEveryFamilyThatHasIt) {
  for (const auto& c : kWrapCases) {
    const std::string input = WithoutBlanks(c.input);
    for (const TranslationSet set : c.sets) {
      for (bool binary : {false, true}) {
        SCOPED_TRACE(testing::Message() << '"' << c.command << "\" " << input << " on "
                                        << SetName(set) << ", " << FramingName(binary));
        const auto out = Translate(set, binary, c.command, FramedData(input, binary));
        EXPECT_EQ(out.code, "t");
        EXPECT_EQ(DataHex(out.data, binary), WithoutBlanks(binary ? c.binary : c.ascii));
      }
    }
  }
}

// Typed ASCII data is read by the hex rule and sent back as upper-case pairs, so the length
// byte always agrees with the digits the reader receives.
TEST(IsoWrapping, AsciiDataIsReadByTheHexRule) {
  struct Case {
    std::string_view command;
    std::string_view input;
    std::string_view output;
  };
  constexpr Case kCases[] = {
      {"iso apdu", "0a0b0c", "030F0A0B0C"},
      {"iso apdu", "ABC", "020FABC0"},
      {"iso apdu", "A", "010FA0"},
      {"iso apdu", "G1ZZ", "020F0100"},
      {"iso attrib", "1 2", "030F1D1020"},
      {"iso sel1", "7g11", "030F937011"},
      {"iso sel1", "7", "020F9370"},
      {"iso rats", "5", "020FE080"},
      {"iso rats", "x5", "020FE085"},
      {"iso pps", "3", "020FD001"},
      {"iso pps", "13f", "030FD311F0"},
  };
  for (const auto& c : kCases) {
    const auto out = Translate(TranslationSet::Zwyn, false, c.command, TextData(c.input));
    EXPECT_EQ(out.code, "t") << c.command << ' ' << c.input;
    EXPECT_EQ(TextOf(out.data), c.output) << c.command << ' ' << c.input;
  }
}

// ---- Inputs at the size limits ----------------------------------------------------------
//
// The wrapped data may hold at most 254 bytes (the code "t" and the data share a binary frame's
// length byte). Longer results are refused whole: empty code and empty data, so nothing is sent
// rather than a shortened card command.

class LongInput : public testing::Test {
 protected:
  static DataBuffer CountedRun(std::size_t n) {
    DataBuffer buffer{};
    buffer[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 1; i <= n; ++i) buffer[i] = static_cast<std::uint8_t>(i);
    return buffer;
  }
  static DataBuffer TextRun(std::size_t length, char digit = '1') {
    return TextData(std::string(length, digit));
  }
  static void ExpectRefused(const Translated& out) {
    EXPECT_EQ(out.code, "");
    EXPECT_TRUE(IsEmptyData(out.data));
  }
};

TEST_F(LongInput, BinaryResultsUpTo254BytesAreSentAndLongerOnesRefused) {
  struct Case {
    std::string_view command;
    std::size_t overhead;  // wrapped bytes added to the caller's bytes
  };
  constexpr Case kCases[] = {
      {"iso apdu", 2}, {"iso attrib", 3}, {"iso hltb", 3},       {"iso rats", 3},
      {"iso sel1", 3}, {"iso sel3", 3},   {"iso slotmarker", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const std::size_t largest = 254 - c.overhead;
    const auto fits = Translate(TranslationSet::Zwyn, true, c.command, CountedRun(largest));
    EXPECT_EQ(fits.code, "t");
    ASSERT_EQ(fits.data[0], 254);
    EXPECT_EQ(fits.data[254], static_cast<std::uint8_t>(largest)) << "caller's last byte";

    ExpectRefused(Translate(TranslationSet::Zwyn, true, c.command, CountedRun(largest + 1)));
    ExpectRefused(Translate(TranslationSet::Zwyn, true, c.command, CountedRun(255)));
  }
}

TEST_F(LongInput, AsciiResultsFollowTheSameByteLimit) {
  const auto fits = Translate(TranslationSet::Mifare1, false, "iso apdu", TextRun(504));
  EXPECT_EQ(fits.code, "t");
  EXPECT_EQ(TextOf(fits.data), "FC0F" + std::string(504, '1'));

  ExpectRefused(Translate(TranslationSet::Mifare1, false, "iso apdu", TextRun(505)));
  ExpectRefused(Translate(TranslationSet::Mifare1, false, "iso apdu", TextRun(kBufferSize - 1)));
}

TEST_F(LongInput, AnUnterminatedTextBufferIsReadOnlyToItsEnd) {
  DataBuffer full{};
  full.fill('A');
  ExpectRefused(Translate(TranslationSet::Zwyn, false, "iso sel1", full));

  const auto rats = Translate(TranslationSet::Zwyn, false, "iso rats", full);
  EXPECT_EQ(rats.code, "t");
  EXPECT_EQ(TextOf(rats.data), "020FE08A");
}

// Commands that use only the first bytes, or none, are not limited by the caller's length.
TEST_F(LongInput, CommandsThatIgnoreMostOfTheDataStillWork) {
  struct Case {
    std::string_view command;
    std::string_view ascii;
  };
  constexpr Case kCases[] = {
      {"iso reqa", "01E326"},
      {"iso hlta", "0002000F0063635000"},
      {"iso rats", "020FE081"},
      {"iso pps", "030FD11111"},
  };
  for (const auto& c : kCases) {
    const auto out = Translate(TranslationSet::Plenivox, false, c.command, TextRun(kBufferSize - 1));
    EXPECT_EQ(out.code, "t") << c.command;
    EXPECT_EQ(TextOf(out.data), c.ascii) << c.command;
  }
  const auto reqb = Translate(TranslationSet::Plenivox, true, "iso reqb", CountedRun(255));
  EXPECT_EQ(DataHex(reqb.data, true), "030F050000");
}

TEST_F(LongInput, PlainCodesLeaveAFullBufferAlone) {
  DataBuffer full{};
  full.fill('7');
  const auto out = Translate(TranslationSet::Zwyn, false, "transfer data", full);
  EXPECT_EQ(out.code, "t");
  EXPECT_EQ(out.data, full);
}

}  // namespace
}  // namespace tw
