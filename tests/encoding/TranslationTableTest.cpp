#include <array>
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

// The reader's documented spellings, row i = command id i + 1, written out independently of the
// library's table. Cells are separated by blanks: "--" = not supported (empty code),
// "ISO" = carried by "transfer data" with wrapped data, "m<CR>" = "m" and a carriage return.
constexpr std::array<TranslationSet, 10> kColumns{
    TranslationSet::Zwyn,      TranslationSet::Plenivox,  TranslationSet::Iso09,
    TranslationSet::Qvr,       TranslationSet::Mifare015, TranslationSet::Mifare1,
    TranslationSet::Mifare014, TranslationSet::Korvatin0, TranslationSet::Bootloader,
    TranslationSet::Unknown,
};

struct SpellingRow {
  std::string_view name;
  std::string_view cells;
};

constexpr SpellingRow kSpellings[] = {
    // Zwyn Plenivox ISO0.9 QVR Mif0.15 Mif1 Mif0.14 KORVATIN0 Bootloader Unknown
    {"reset", "x x x x x x x x x --"},
    {"select", "s s s s s s s -- -- --"},
    {"version", "v v v v v v -- v v --"},
    {"antenna on", "pon pon pon pon pon pon pon -- -- --"},
    {"antenna off", "poff poff poff poff poff poff poff p -- --"},
    {"use iso14443a", "oa oa om -- oa -- -- -- -- --"},
    {"use iso14443b", "ob ob oz -- ob -- -- -- -- --"},
    {"use all", "ot ot oa -- ot -- -- -- -- --"},
    {"use tagit", "-- -- ot -- -- -- -- -- -- --"},
    {"use iso15693", "-- ov ov -- -- -- -- -- -- --"},
    {"use icode epc", "-- oe -- -- -- -- -- -- -- --"},
    {"use icode", "-- oi oi -- -- -- -- -- -- --"},
    {"use sr176", "os os os -- -- -- -- -- -- --"},
    {"lock block", "k k k -- -- -- -- -- -- --"},
    {"read userport", "pr pr pr pr pr pr pr -- -- --"},
    {"write userport", "pw pw pw pw pw pw pw -- -- --"},
    {"read register", "rp rp rp rp re re re -- -- --"},
    {"write register", "wp wp WP wp we we we -- -- --"},
    {"write masterkey", "wm wm -- -- wm wm wm -- -- --"},
    {"multiselect", "m m m -- m m m -- -- --"},
    {"multilist", "m<CR> m<CR> m<CR> -- m<CR> m<CR> m<CR> -- -- --"},
    {"continuous read", "c c c c c c c c -- --"},
    {"transfer data", "t t t -- t t t -- -- --"},
    {"login", "l l -- l l l l l -- --"},
    {"read block", "rb rb r rb r rb r r -- --"},
    {"write block", "wb wb w wb w wb w w -- --"},
    {"read vblock", "rv rv -- -- rv rv rv -- -- --"},
    {"write vblock", "wv wv -- -- wv wv wv -- -- --"},
    {"inc vblock", "+ + -- -- + + + -- -- --"},
    {"dec vblock", "- - -- -- - - - -- -- --"},
    {"copy vblock", "= = -- -- = = = -- -- --"},
    {"led green", "dg dg dg dg -- -- -- dg -- --"},
    {"led red", "dr dr dr dr -- -- -- dr -- --"},
    {"led off", "dn dn dn dn -- -- -- dn -- --"},
    {"highspeed select", "h h -- -- -- -- -- -- -- --"},
    {"iso reqa", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso reqb", "ISO ISO -- -- ISO -- -- -- -- --"},
    {"iso wupa", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso wupb", "ISO ISO -- -- ISO -- -- -- -- --"},
    {"iso apdu", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso attrib", "ISO ISO -- -- ISO -- -- -- -- --"},
    {"iso hlta", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso hltb", "ISO ISO -- -- ISO -- -- -- -- --"},
    {"iso rats", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso pps", "ISO ISO -- -- -- -- -- -- -- --"},
    {"iso sel1", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso sel2", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso sel3", "ISO ISO -- -- ISO ISO ISO -- -- --"},
    {"iso slotmarker", "ISO ISO -- -- ISO -- -- -- -- --"},
    {"use icode uid", "-- od -- -- -- -- -- -- -- --"},
};
static_assert(std::size(kSpellings) == kCommandCount);

std::vector<std::string_view> SplitCells(std::string_view cells) {
  std::vector<std::string_view> out;
  while (!cells.empty()) {
    const auto blank = cells.find(' ');
    out.push_back(cells.substr(0, blank));
    cells = blank == std::string_view::npos ? std::string_view{} : cells.substr(blank + 1);
  }
  return out;
}

// Data that must pass through a plain or unsupported command untouched.
constexpr std::string_view kCallerData = "0A0B0C";

TEST(TranslationTable, NamesAndIdsAreTheDocumentedOnes) {
  for (int id = 1; id <= kCommandCount; ++id) {
    EXPECT_EQ(CommandNameOf(id), kSpellings[id - 1].name) << "id " << id;
  }
}

// Every cell of every family in both framings: the code, and that only ISO cells touch the data
// (their data is checked in the wrapping tests).
TEST(TranslationTable, EveryFamilySpellsEveryCommandAsDocumented) {
  for (int id = 1; id <= kCommandCount; ++id) {
    const auto cells = SplitCells(kSpellings[id - 1].cells);
    ASSERT_EQ(cells.size(), kColumns.size()) << kSpellings[id - 1].name;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
      for (bool binary : {false, true}) {
        const std::string_view cell = cells[column];
        SCOPED_TRACE(testing::Message() << '"' << kSpellings[id - 1].name << "\" on "
                                        << SetName(kColumns[column]) << ", "
                                        << FramingName(binary));
        std::string code(kSpellings[id - 1].name);
        DataBuffer data = FramedData(kCallerData, binary);
        const DataBuffer before = data;
        TranslateCommand(kColumns[column], binary, code, data);

        if (cell == "ISO") {
          EXPECT_EQ(code, "t");
          continue;
        }
        const std::string expected = cell == "--" ? "" : cell == "m<CR>" ? "m\r" : std::string(cell);
        EXPECT_EQ(code, expected);
        EXPECT_EQ(data, before);
      }
    }
  }
}

TEST(TranslationTable, NamesAreTranslatedWhateverTheirCase) {
  struct Case {
    std::string_view name;
    TranslationSet set;
    std::string_view code;
  };
  constexpr Case kCases[] = {
      {"READ BLOCK", TranslationSet::Iso09, "r"},
      {"Write Register", TranslationSet::Iso09, "WP"},
      {"ANTENNA OFF", TranslationSet::Korvatin0, "p"},
      {"Use ICode UID", TranslationSet::Plenivox, "od"},
      {"VERSION", TranslationSet::Bootloader, "v"},
      {"Iso Rats", TranslationSet::Mifare1, "t"},
  };
  for (const auto& c : kCases) {
    std::string code(c.name);
    DataBuffer data = FramedData("05", false);
    TranslateCommand(c.set, false, code, data);
    EXPECT_EQ(code, c.code) << c.name << " on " << SetName(c.set);
  }
}

// Text that is not a table name is the reader's own command code: nothing may change it, and
// the whole data buffer must stay as it was, bytes after the terminator included.
TEST(TranslationTable, RawCodesPassUnchangedEverywhere) {
  constexpr std::string_view kRawCodes[] = {"rb04", "read  block", "x", "", "t", "iso  rats",
                                            "version ", "m\r"};
  for (const TranslationSet set : test::kAllSets) {
    for (bool binary : {false, true}) {
      for (const std::string_view raw : kRawCodes) {
        std::string code(raw);
        DataBuffer data{};
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        data[4] = 0;
        const DataBuffer before = data;
        TranslateCommand(set, binary, code, data);
        EXPECT_EQ(code, raw) << SetName(set) << ", " << FramingName(binary);
        EXPECT_EQ(data, before) << '"' << raw << "\" on " << SetName(set);
      }
    }
  }
}

TEST(TranslationTable, AnUnlistedSetSupportsNothing) {
  const auto unlisted = static_cast<TranslationSet>(99);
  for (int id = 1; id <= kCommandCount; ++id) {
    std::string code(CommandNameOf(id));
    DataBuffer data = FramedData(kCallerData, false);
    TranslateCommand(unlisted, false, code, data);
    EXPECT_EQ(code, "") << CommandNameOf(id);
    EXPECT_EQ(DataHex(data, false), kCallerData);
  }
}

}  // namespace
}  // namespace tw
