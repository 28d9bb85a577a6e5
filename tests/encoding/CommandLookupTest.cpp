#include <climits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "readerlib/CommandEncoding.h"

namespace tw {
namespace {

struct LookupCase {
  std::string_view text;
  int id;
};

// Names are matched case-insensitively but otherwise exactly: anything else is a raw code.
constexpr LookupCase kLookupCases[] = {
    {"read block", 25},
    {"READ BLOCK", 25},
    {"Read Block", 25},
    {"rEaD bLoCk", 25},
    {"read  block", 0},
    {" read block", 0},
    {"read block ", 0},
    {"read\tblock", 0},
    {"readblock", 0},
    {"read", 0},
    {"read blocks", 0},
    {"", 0},
    {"rb", 0},
    {"rb04", 0},
    {"x", 0},
    {"ISO RATS", 44},
    {"use icode", 12},
    {"use icode epc", 11},
    {"USE ICODE UID", 50},
    {"use icod", 0},
    {"multilist", 21},
    {"multilist\r", 0},
    {"inc vblock", 29},
    {"+", 0},
    {std::string_view("reset\0", 6), 0},
    {"\xD2" "eset", 0},
    {"\xC0" "ead block", 0},
};

TEST(CommandLookup, MatchesWholeNamesInAnyCase) {
  for (const auto& c : kLookupCases) {
    EXPECT_EQ(LookupCommandId(c.text), c.id) << '"' << c.text << '"';
  }
}

TEST(CommandLookup, EveryNameFindsItsOwnIdInAnyCase) {
  for (int id = 1; id <= kCommandCount; ++id) {
    const std::string name(CommandNameOf(id));
    ASSERT_FALSE(name.empty()) << id;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_EQ(LookupCommandId(name), id) << name;
    EXPECT_EQ(LookupCommandId(upper), id) << upper;
  }
}

TEST(CommandLookup, IdsOutsideTheTableHaveNoName) {
  for (int id : {0, -1, kCommandCount + 1, INT_MIN, INT_MAX}) {
    EXPECT_TRUE(CommandNameOf(id).empty()) << id;
  }
}

}  // namespace
}  // namespace tw
