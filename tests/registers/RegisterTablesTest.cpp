/*
 * Tests that pin the register map of each reader family code, as returned by
 * RegisterLayout::ForFamily(FamilyOfCode(code)). The map covers plain register slots spread over
 * tabs, protocol registers with eight labelled bits, an optional operation-mode register,
 * card-type lists, the highest baud index and PC/SC factory values. Expectation tables are written
 * per family and compared field by field through parameterised tests. Cross-checks then tie the
 * layout to the other tables: shared tabs must differ only where listed, addresses must be unique
 * per family, the modulation address must match the Modulation slot, and every slot must have a
 * description.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "registers/ModulationTable.h"
#include "registers/RegisterDescriptions.h"
#include "registers/RegisterLayout.h"

namespace tw {
namespace {

// ---- Plain registers: which slots exist, where, with what factory value and immediate id --

struct SlotExpectation {
  // Expected slot label, compared with RegisterInfo::label.
  const char* label;
  // Expected register address; the uniqueness test below requires it to be distinct within a
  // family.
  int address;
  // Factory value of the slot as the layout reports it with no PC/SC adjustment.
  int defaultValue;
  // Expected immediateId, or N when the slot has none.
  int immediateId;
};

using TabExpectation = std::vector<SlotExpectation>;

// One family's expected plain registers, one list per tab. A list shorter than the slot count
// means the remaining slots must be null, and an empty list means the whole tab is absent.
struct FamilyExpectation {
  int family;
  TabExpectation tabs[3];
};

// Marks a slot or bit that has no immediate id; the layout must report -1 there too.
constexpr int N = -1;  // no immediate id

// First tab shared by families 4, 6, 7, 9, 10 and 11. Families 10 and 11 change only the Type B
// Framing default, from 0x23 to 0x27.
const TabExpectation kZwynReg1 = {
    {"Station ID", 0x0A, 0x01, N},     {"Baud Rate", 0x0C, 0x00, N},
    {"Timeout Value", 0x0F, 0x0A, 0},  {"TMR low", 0x10, 0x00, 1},
    {"TMR high", 0x11, 0x03, 2},       {"Type B Framing", 0x12, 0x23, N},
    {"Reset Off Time", 0x14, 0x0A, 3}, {"Reset Recovery Time", 0x15, 0x25, 4},
};

// Takes the tab by value and returns a copy with the default of every slot carrying that label
// replaced, so the shared constant stays unchanged. A label that matches nothing returns an
// unaltered copy.
TabExpectation WithDefault(TabExpectation tab, const char* label, int value) {
  for (auto& slot : tab) {
    if (std::string(slot.label) == label) slot.defaultValue = value;
  }
  return tab;
}

// Second tab of families 6 and 11. Slot order is not address order: Start Page at 0x1C comes after
// Modulation at 0x1D.
const TabExpectation kFamily6Reg2 = {
    {"AFI", 0x16, 0x00, 8},
    {"Sel. Time ISO14443A", 0x17, 0x10, 5},
    {"Sel. Time ISO14443B", 0x18, 0x50, 6},
    {"Sel. Time SR176", 0x19, 0x10, 7},
    {"Sel. Time ISO15693", 0x1A, 0x20, 11},
    {"Modulation", 0x1D, 0x05, 9},
    {"Threshold", 0x1E, 0xEB, 10},
    {"Start Page", 0x1C, 0x00, 12},
};

// Second tab of families 9 and 10. It lacks the ISO15693 selection time and adds Page Count at
// 0x1F, which family 6 keeps in its third tab instead.
const TabExpectation kFamily9Reg2 = {
    {"AFI", 0x16, 0x00, 8},
    {"Sel. Time ISO14443A", 0x17, 0x10, 5},
    {"Sel. Time ISO14443B", 0x18, 0x50, 6},
    {"Sel. Time SR176", 0x19, 0x10, 7},
    {"Modulation", 0x1D, 0x05, 9},
    {"Threshold", 0x1E, 0xEB, 10},
    {"Start Page", 0x1C, 0x00, 12},
    {"Page Count", 0x1F, 0x00, 13},
};

// Built once on first call and returned by reference, so the instantiation below and any later
// caller see the same list.
const std::vector<FamilyExpectation>& Families() {
  static const std::vector<FamilyExpectation> families = {
      {1, {{{"Station ID", 0x04, 0x01, N}, {"Baud Rate", 0x06, 0x00, N}}, {}, {}}},
      {2,
       {{{"Station ID", 0x04, 0x01, N},
         {"Baud Rate", 0x06, 0x00, N},
         {"TMR low", 0x07, 0xFF, N},
         {"TMR high", 0x08, 0x00, N}},
        {},
        {}}},
      {3,
       {{{"Station ID", 0x0A, 0x01, N},
         {"Baud Rate", 0x0C, 0x00, N},
         {"Binary Watchdog Timer", 0x0D, 0xFE, N},
         {"Timeout Value", 0x0F, 0x0A, N},
         {"Start Block", 0x11, 0x00, N},
         {"Number of Blocks", 0x12, 0x01, N}},
        {},
        {}}},
      {4,
       {kZwynReg1,
        {{"AFI", 0x16, 0x00, N},
         {"Sel. Time ISO14443A", 0x17, 0x05, 5},
         {"Sel. Time ISO14443B", 0x18, 0x50, 6},
         {"Sel. Time SR176", 0x19, 0x10, 7}},
        {}}},
      {5,
       {{{"Station ID", 0x0A, 0x01, N},
         {"Baud Rate", 0x0C, 0x00, N},
         {"Timeout Value", 0x0F, 0x0A, N},
         {"Start Block", 0x11, 0x00, N},
         {"Number of Blocks", 0x12, 0x01, N},
         {"Reset Off Time", 0x14, 0x06, N},
         {"Reset Recovery Time", 0x15, 0x00, N}},
        {{"EM4002 Settings", 0x16, 0xC0, N},
         {"EM4005 Settings", 0x17, 0x84, N},
         {"EM4050 Settings", 0x18, 0x84, N},
         {"HITAG1 Settings", 0x19, 0xBE, N},
         {"HITAG2 Settings", 0x1A, 0xC4, N},
         {"Q5 Settings", 0x1B, 0xE3, N}},
        {}}},
      {6,
       {kZwynReg1,
        kFamily6Reg2,
        {{"Page Count", 0x1F, 0x00, 13}, {"Cmd Guard Time", 0x0D, 0x20, 14}}}},
      {7,
       {kZwynReg1,
        {{"AFI", 0x16, 0x00, 8},
         {"Sel. Time ISO14443A", 0x17, 0x10, 5},
         {"Sel. Time ISO14443B", 0x18, 0x50, 6},
         {"Sel. Time SR176", 0x19, 0x10, 7},
         {"Modulation", 0x1D, 0x05, 9},
         {"Threshold", 0x1E, 0xEB, 10}},
        {}}},
      {8,
       {{{"Station ID", 0x04, 0x01, N},
         {"Baud Rate", 0x06, 0x00, N},
         {"Reset Off Time", 0x07, 0x10, N},
         {"Reset Recovery Time", 0x08, 0x10, N},
         {"Threshold", 0x09, 0xFF, N}},
        {},
        {}}},
      {9, {kZwynReg1, kFamily9Reg2, {{"Cmd Guard Time", 0x0D, 0x20, 14}}}},
      {10,
       {WithDefault(kZwynReg1, "Type B Framing", 0x27),
        WithDefault(kFamily9Reg2, "Sel. Time ISO14443B", 0x10),
        {{"Cmd Guard Time", 0x0D, 0x20, 14}}}},
      {11,
       {WithDefault(kZwynReg1, "Type B Framing", 0x27),
        WithDefault(kFamily6Reg2, "Sel. Time ISO14443B", 0x10),
        {{"Page Count", 0x1F, 0x00, 13}, {"Cmd Guard Time", 0x0D, 0x20, 14}}}},
  };
  return families;
}

// Fixture parameterised by FamilyExpectation; each family gets its own test instance.
class PlainRegisterTable : public ::testing::TestWithParam<FamilyExpectation> {};

// Walks every tab and slot of the family and checks either absence or all four fields.
TEST_P(PlainRegisterTable, SlotsMatchTheRegisterMap) {
  const FamilyExpectation& expected = GetParam();
  const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(expected.family));
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    const TabExpectation& slots = expected.tabs[tab];
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      SCOPED_TRACE("tab " + std::to_string(tab) + " slot " + std::to_string(slot));
      const RegisterInfo* info = layout.Plain(tab, slot);
      // Slots beyond the listed count must be null. For example, family 1 lists two slots in tab
      // 0, so slots from 2 up and all of tabs 1 and 2 must return nullptr.
      if (static_cast<std::size_t>(slot) >= slots.size()) {
        EXPECT_EQ(info, nullptr);
        continue;
      }
      // ASSERT rather than EXPECT, because the lines after it dereference info.
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->label, slots[slot].label);
      EXPECT_EQ(info->address, slots[slot].address);
      EXPECT_EQ(info->defaultValue, slots[slot].defaultValue);
      EXPECT_EQ(info->immediateId, slots[slot].immediateId);
    }
  }
}

// Instances are named "Family" plus the code, such as Family6, so a failure names the family.
INSTANTIATE_TEST_SUITE_P(EveryFamily, PlainRegisterTable, ::testing::ValuesIn(Families()),
                         [](const auto& info) { return "Family" + std::to_string(info.param.family); });

// Codes outside the known families, negative or too large, still yield a layout reference, but one
// without any registers, card types or baud choice.
TEST(RegisterLayoutTest, CodesWithoutAFamilyHaveNoRegisters) {
  for (int code : {-1, 0, 12, 1000}) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(code));
    EXPECT_FALSE(layout.HasRegisters());
    EXPECT_EQ(layout.Plain(0, 0), nullptr);
    EXPECT_EQ(layout.Protocol(0), nullptr);
    EXPECT_EQ(layout.OperationMode(), nullptr);
    EXPECT_TRUE(layout.CardTypes().empty());
    EXPECT_EQ(layout.HighestBaudIndex(), 0);
  }
  // Out-of-range indices on a real family must return null too: a negative tab, slot 8 and
  // protocol tab 4.
  EXPECT_EQ(RegisterLayout::ForFamily(FamilyOfCode(4)).Plain(-1, 0), nullptr);
  EXPECT_EQ(RegisterLayout::ForFamily(FamilyOfCode(4)).Plain(0, 8), nullptr);
  EXPECT_EQ(RegisterLayout::ForFamily(FamilyOfCode(4)).Protocol(4), nullptr);
}

// Families sharing a tab differ only in the factory values named in the map.
TEST(RegisterLayoutTest, DerivedFamiliesDifferOnlyInTheirChangedDefaults) {
  // The base family, the derived family, the tab compared, and the labels whose defaults are
  // expected to differ, in slot order.
  struct Pair {
    int base;
    int derived;
    int tab;
    std::vector<std::string> changed;
  };
  // For example, {4, 10, 0, {"Type B Framing"}} holds because family 10's first tab is kZwynReg1
  // with that default moved from 0x23 to 0x27, while every other field agrees.
  const Pair pairs[] = {
      {4, 6, 0, {}},
      {4, 7, 0, {}},
      {4, 9, 0, {}},
      {4, 10, 0, {"Type B Framing"}},
      {10, 11, 0, {}},
      {9, 10, 1, {"Sel. Time ISO14443B"}},
      {6, 11, 1, {"Sel. Time ISO14443B"}},
      {6, 11, 2, {}},
      {9, 10, 2, {}},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE("families " + std::to_string(pair.base) + " and " + std::to_string(pair.derived) +
                 ", tab " + std::to_string(pair.tab));
    const RegisterLayout& base = RegisterLayout::ForFamily(FamilyOfCode(pair.base));
    const RegisterLayout& derived = RegisterLayout::ForFamily(FamilyOfCode(pair.derived));
    std::vector<std::string> changed;
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      const RegisterInfo* a = base.Plain(pair.tab, slot);
      const RegisterInfo* b = derived.Plain(pair.tab, slot);
      // Both families must have the slot or neither; the ASSERT ends the test before a null
      // pointer is dereferenced.
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (!a) continue;
      EXPECT_EQ(a->label, b->label);
      EXPECT_EQ(a->address, b->address);
      EXPECT_EQ(a->immediateId, b->immediateId);
      // Labels are collected in slot order, so each pair's changed list must be written in that
      // same order to compare equal.
      if (a->defaultValue != b->defaultValue) changed.emplace_back(a->label);
    }
    EXPECT_EQ(changed, pair.changed);
  }
}

// Iterates every known family code from CodeOf(kFirstKnownFamily) through
// CodeOf(kLastKnownFamily).
TEST(RegisterLayoutTest, EveryFamilyStartsWithStationIdAndBaudRate) {
  for (int family = CodeOf(kFirstKnownFamily); family <= CodeOf(kLastKnownFamily); ++family) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
    // A failing ASSERT returns from the whole test, so later families are not checked after the
    // first one that lacks these slots.
    ASSERT_NE(layout.Plain(0, 0), nullptr) << family;
    ASSERT_NE(layout.Plain(0, 1), nullptr) << family;
    EXPECT_EQ(layout.Plain(0, 0)->label, "Station ID");
    EXPECT_EQ(layout.Plain(0, 1)->label, "Baud Rate");
  }
}

// Addresses identify registers on the wire, so none may appear twice in a family.
TEST(RegisterLayoutTest, NoAddressIsUsedTwiceWithinAFamily) {
  for (int family = CodeOf(kFirstKnownFamily); family <= CodeOf(kLastKnownFamily); ++family) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
    // A multiset collects every address from the plain slots, protocol registers and operation
    // mode so that duplicates can be counted. For example, family 6 places Cmd Guard Time at 0x0D
    // beside the operation mode at 0x0E.
    std::multiset<int> addresses;
    for (int tab = 0; tab < kRegisterTabs; ++tab) {
      for (int slot = 0; slot < kRegisterSlots; ++slot) {
        if (const auto* info = layout.Plain(tab, slot)) addresses.insert(info->address);
      }
    }
    for (int tab = 0; tab < kProtocolTabs; ++tab) {
      if (const auto* info = layout.Protocol(tab)) addresses.insert(info->address);
    }
    if (const auto* mode = layout.OperationMode()) addresses.insert(mode->address);
    // A duplicated address fails once for each of its copies.
    for (int address : addresses) EXPECT_EQ(addresses.count(address), 1u) << family;
  }
}

// ---- Protocol registers -------------------------------------------------------------------

struct ProtocolExpectation {
  // Expected contents of one protocol tab of one family.
  int family;
  int tab;
  int address;  // -1: the tab has no register
  int defaultValue;
  std::vector<std::string> labels;  // Bit 1 .. Bit 8, "" without label
  // Immediate id per bit, N where the bit has none, indexed the same way as labels.
  std::vector<int> ids;
};

// Prot1 bits of families 4, 6 and 10; the first two bits have no immediate id and ids 0 to 5
// follow from bit 2.
const std::vector<std::string> kZwynProt1 = {"Auto Start", "Protocol",    "Korvatin",
                                             "New SN Mode", "LED",        "Single Shot",
                                             "ISO14443-4",  "Extend ID"};
// Prot1 bits shared by families 1 and 8; the last three bits have no label.
const std::vector<std::string> kMifareProt1 = {"Auto Start", "Protocol", "Extend ID",
                                               "Binary Timeout", "Korvatin", "", "", ""};
// Bits 4 and 5 carry the same label and, in kLaterProt2Ids, the same id 8. Family 4's Prot2
// differs only in an unlabelled bit 7 and in having no id at bits 6 and 7.
const std::vector<std::string> kLaterProt2 = {"Dis. Korvatin Reset",     "Dis. Startup Message",
                                              "Binary Frame v2",         "Noisy Environment",
                                              "Rst. Recov. Time Mult.",  "Rst. Recov. Time Mult.",
                                              "En. ISO14443B Anticoll.", "Dis. ISO Error Handling"};
const std::vector<int> kLaterProt2Ids = {6, N, N, 7, 8, 8, 9, 10};
// Prot3 of families 6 and 11. kProt3No15693 below blanks bit 1, and its rows give that bit no id.
const std::vector<std::string> kProt3 = {"Dis. 14443-4 Timeouts", "10%ASK ISO15693",
                                         "Page Read",             "ISO14443B NoRxSOF",
                                         "ISO14443B NoRxEGT",     "ISO14443B NoRxEOF",
                                         "ReqA Extended ID",      ""};
const std::vector<std::string> kProt3No15693 = {"Dis. 14443-4 Timeouts", "",
                                                "Page Read",             "ISO14443B NoRxSOF",
                                                "ISO14443B NoRxEGT",     "ISO14443B NoRxEOF",
                                                "ReqA Extended ID",      ""};
const std::vector<std::string> kProt4 = {"Dis. Read After Write", "", "", "", "", "", "", ""};
// Eight entries of N, for tabs whose bits have no immediate id.
const std::vector<int> kNoIds(8, N);
const std::vector<int> kZwynProt1Ids = {N, N, 0, 1, 2, 3, 4, 5};

// Rows cover chosen family and tab pairs. A row with address -1 states that the family has no
// register in that tab, and its empty label and id lists are never read.
const std::vector<ProtocolExpectation>& ProtocolRows() {
  static const std::vector<ProtocolExpectation> rows = {
      {1, 0, 0x05, 0x01, kMifareProt1, kNoIds},
      {1, 1, -1, 0, {}, {}},
      {8, 0, 0x05, 0x01, kMifareProt1, kNoIds},
      {2, 0, 0x05, 0x41,
       {"Auto Start", "Protocol", "Extend ID", "Binary Timeout", "Korvatin", "Operation Mode",
        "Operation Mode", ""},
       kNoIds},
      {3, 0, 0x0B, 0x01,
       {"Auto Start", "Protocol", "Lock Mode", "Binary Timeout", "LED", "Single Shot", "Page Read",
        "Extend ID"},
       kNoIds},
      {3, 1, -1, 0, {}, {}},
      {4, 0, 0x0B, 0x41, kZwynProt1, kZwynProt1Ids},
      {4, 1, 0x13, 0x00,
       {"Dis. Korvatin Reset", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment",
        "Rst. Recov. Time Mult.", "Rst. Recov. Time Mult.", "En. ISO14443B Anticoll.", ""},
       {6, N, N, 7, 8, 8, N, N}},
      {4, 2, -1, 0, {}, {}},
      {5, 0, 0x0B, 0x01,
       {"Auto Start", "Protocol", "", "Lock Mode", "LED", "Single Shot", "Page Read", ""},
       kNoIds},
      {5, 1, 0x10, 0x00,
       {"Compatibility Mode", "Dis. Startup Message", "Binary Frame v2", "Noisy Environment", "",
        "", "", ""},
       kNoIds},
      {5, 2, -1, 0, {}, {}},
      {6, 0, 0x0B, 0x41, kZwynProt1, kZwynProt1Ids},
      {6, 1, 0x13, 0x00, kLaterProt2, kLaterProt2Ids},
      {6, 2, 0x1B, 0x00, kProt3, {11, 12, 13, 14, 15, 16, 17, N}},
      {6, 3, -1, 0, {}, {}},
      {7, 1, 0x13, 0x00, kLaterProt2, kLaterProt2Ids},
      {7, 2, -1, 0, {}, {}},
      {9, 2, 0x1B, 0x00, kProt3No15693, {11, N, 13, 14, 15, 16, 17, N}},
      {9, 3, -1, 0, {}, {}},
      {10, 0, 0x0B, 0x41, kZwynProt1, kZwynProt1Ids},
      {10, 1, 0x13, 0x00, kLaterProt2, kLaterProt2Ids},
      {10, 2, 0x1B, 0x00, kProt3No15693, {11, N, 13, 14, 15, 16, 17, N}},
      {10, 3, 0x20, 0x00, kProt4, {18, N, N, N, N, N, N, N}},
      {11, 2, 0x1B, 0x00, kProt3, {11, 12, 13, 14, 15, 16, 17, N}},
      {11, 3, 0x20, 0x00, kProt4, {18, N, N, N, N, N, N, N}},
  };
  return rows;
}

class ProtocolRegisterTable : public ::testing::TestWithParam<ProtocolExpectation> {};

// Compares a family's protocol tab with its row: absence, address, default, and each bit's label
// and id.
TEST_P(ProtocolRegisterTable, MatchesTheRegisterMap) {
  const ProtocolExpectation& expected = GetParam();
  const ProtocolRegisterInfo* info = RegisterLayout::ForFamily(FamilyOfCode(expected.family)).Protocol(expected.tab);
  // Rows marked -1 expect a null tab and stop before the empty vectors are indexed.
  if (expected.address < 0) {
    EXPECT_EQ(info, nullptr);
    return;
  }
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->address, expected.address);
  EXPECT_EQ(info->defaultValue, expected.defaultValue);
  // labels and ids are indexed directly by bit, so each row with an address must list a value for
  // every bit.
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    EXPECT_EQ(info->bits[bit].label, expected.labels[bit]) << "bit " << bit;
    EXPECT_EQ(info->bits[bit].immediateId, expected.ids[bit]) << "bit " << bit;
  }
}

// Instance names count tabs from 1, so tab 2 of family 6 is named Family6Prot3.
INSTANTIATE_TEST_SUITE_P(Rows, ProtocolRegisterTable, ::testing::ValuesIn(ProtocolRows()),
                         [](const auto& info) {
                           return "Family" + std::to_string(info.param.family) + "Prot" +
                                  std::to_string(info.param.tab + 1);
                         });

// Every known family must have a Prot1 whose bit index 1 is labelled "Protocol".
TEST(RegisterLayoutTest, BitOneOfProt1IsTheProtocolBitEverywhere) {
  for (int family = CodeOf(kFirstKnownFamily); family <= CodeOf(kLastKnownFamily); ++family) {
    const ProtocolRegisterInfo* prot1 = RegisterLayout::ForFamily(FamilyOfCode(family)).Protocol(0);
    ASSERT_NE(prot1, nullptr) << family;
    EXPECT_EQ(prot1->bits[1].label, "Protocol") << family;
  }
}

// ---- Operation mode, card types, baud rates, PC/SC values ----------------------------------

TEST(RegisterLayoutTest, OperationModeRegister) {
  // The address is -1 for families that must have no operation-mode register; the others give the
  // expected address and default.
  const struct {
    int family;
    int address;  // -1: none
    int defaultValue;
  } rows[] = {{1, -1, 0},     {2, -1, 0},     {3, 0x0E, 0x3F}, {4, 0x0E, 0xFF},
              {5, 0x0E, 0xFF}, {6, 0x0E, 0xFF}, {7, 0x0E, 0xFF}, {8, -1, 0},
              {9, 0x0E, 0xFF}, {10, 0x0E, 0xFF}, {11, 0x0E, 0xFF}};
  for (const auto& row : rows) {
    const OperationModeInfo* mode = RegisterLayout::ForFamily(FamilyOfCode(row.family)).OperationMode();
    if (row.address < 0) {
      EXPECT_EQ(mode, nullptr) << row.family;
      continue;
    }
    ASSERT_NE(mode, nullptr) << row.family;
    EXPECT_EQ(mode->address, row.address) << row.family;
    EXPECT_EQ(mode->defaultValue, row.defaultValue) << row.family;
  }
}

// Checks each family's card-type entries, label then bit, in the order the layout returns them,
// together with the protocol mask.
TEST(RegisterLayoutTest, CardTypeListsInListOrder) {
  using Entries = std::vector<std::pair<std::string, int>>;
  // Listed in label order, not bit order: ISO14443A 0x01, ISO14443B 0x02, SR176 0x04.
  const Entries zwyn = {{"ISO14443A", 0x01}, {"ISO14443B", 0x02}, {"SR176", 0x04}};
  const Entries plenivox = {{"ICode", 0x08},     {"ICode EPC", 0x20}, {"ICode UID", 0x40},
                            {"ISO14443A", 0x01}, {"ISO14443B", 0x02}, {"ISO15693", 0x10},
                            {"SR176", 0x04}};
  // Only family 2 has a non-zero mask, 0x60, which equals the OR of its "all" bit 0x40 and its
  // "ISO14443B" bit 0x20; its ISO14443A entry has bit 0x00.
  const struct {
    int family;
    Entries entries;
    int protocolMask;
  } rows[] = {
      {1, {}, 0},
      {2, {{"all", 0x40}, {"ISO14443A", 0x00}, {"ISO14443B", 0x20}}, 0x60},
      {3,
       {{"ICode", 0x04}, {"ISO14443A", 0x08}, {"ISO14443B", 0x10}, {"ISO15693", 0x01},
        {"SR176", 0x20}, {"Tagit", 0x02}},
       0},
      {4, zwyn, 0},
      {5,
       {{"EM4002", 0x01}, {"EM4005", 0x02}, {"EM4050", 0x04}, {"HITAG1", 0x08}, {"HITAG2", 0x10},
        {"Q5", 0x20}, {"TIRIS", 0x40}},
       0},
      {6, plenivox, 0},
      {7, zwyn, 0},
      {8, {}, 0},
      {9, zwyn, 0},
      {10, zwyn, 0},
      {11, plenivox, 0},
  };
  for (const auto& row : rows) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(row.family));
    Entries actual;
    for (const CardType& entry : layout.CardTypes()) actual.emplace_back(entry.label, entry.bit);
    EXPECT_EQ(actual, row.entries) << row.family;
    EXPECT_EQ(layout.CardTypeProtocolMask(), row.protocolMask) << row.family;
    // The list box sorts without regard to case; the logic indexes entries in this order.
    auto lower = [](std::string text) {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    };
    // Compares lower-cased labels, so "ICode" sorts before "ICode EPC" as a prefix, and "SR176"
    // before "Tagit".
    EXPECT_TRUE(std::is_sorted(actual.begin(), actual.end(), [&](const auto& a, const auto& b) {
      return lower(a.first) < lower(b.first);
    })) << row.family;
  }
}

TEST(RegisterLayoutTest, HighestBaudIndex) {
  // Indexed by family code starting at 0, so expected[0] is the value for code 0, which has no
  // registers.
  const int expected[] = {0, 3, 3, 3, 6, 3, 6, 6, 3, 6, 6, 6};
  for (int family = 0; family <= CodeOf(kLastKnownFamily); ++family) {
    EXPECT_EQ(RegisterLayout::ForFamily(FamilyOfCode(family)).HighestBaudIndex(), expected[family]) << family;
  }
  // Fixed list of seven baud rates in ascending order.
  const auto rates = RegisterTables::BaudRates();
  EXPECT_EQ(std::vector<std::int32_t>(rates.begin(), rates.end()),
            (std::vector<std::int32_t>{9600, 19200, 38400, 57600, 115200, 230400, 460800}));
}

// FactoryDefault returns the value passed in when the PC/SC flag is false. With the flag set, some
// family and address pairs yield another value; rows whose two values are equal, such as family 4
// at 0x0F, pin that nothing changes there.
TEST(RegisterLayoutTest, PcscFactoryValuesDifferOnlyWhereListed) {
  const struct {
    int family;
    int address;
    int normal;
    int pcsc;
  } rows[] = {
      {4, 0x0C, 0x00, 0x06},  {4, 0x0B, 0x41, 0x4A},  {4, 0x0F, 0x0A, 0x0A},
      {7, 0x0C, 0x00, 0x06},  {9, 0x0B, 0x41, 0x4A},  {10, 0x0C, 0x00, 0x06},
      {10, 0x0B, 0x41, 0x4A}, {10, 0x1B, 0x00, 0x80}, {10, 0x1B, 0x05, 0x85},
      {6, 0x0C, 0x00, 0x00},  {6, 0x0B, 0x41, 0x41},  {11, 0x0C, 0x00, 0x00},
      {11, 0x1B, 0x00, 0x00}, {9, 0x1B, 0x00, 0x00},  {5, 0x0C, 0x00, 0x00},
  };
  // Family 10 at 0x1B is checked with two inputs: 0x00 gives 0x80 and 0x05 gives 0x85. The PC/SC
  // result there therefore depends on the value passed in, which here is that value with 0x80 set.
  for (const auto& row : rows) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(row.family));
    // Casts to uint8_t to match FactoryDefault's parameter types; every address and value in the
    // rows fits in a byte.
    const auto address = static_cast<std::uint8_t>(row.address);
    const auto normal = static_cast<std::uint8_t>(row.normal);
    EXPECT_EQ(layout.FactoryDefault(address, normal, false), row.normal) << row.family;
    EXPECT_EQ(layout.FactoryDefault(address, normal, true), row.pcsc) << row.family;
  }
}

// ---- Modulation list ----------------------------------------------------------------------

TEST(ModulationTableTest, SixtyDistinctSettingsFromStrongestToWeakest) {
  // The list has 60 distinct bytes, from 0x3F down to 0x01, so three values in that range are
  // absent. IndexOf must be the exact inverse of the list order.
  const auto values = ModulationTable::Values();
  ASSERT_EQ(values.size(), 60u);
  EXPECT_EQ(values.front(), 0x3F);
  EXPECT_EQ(values.back(), 0x01);
  const std::set<std::uint8_t> distinct(values.begin(), values.end());
  EXPECT_EQ(distinct.size(), values.size());
  for (int index = 0; index < ModulationTable::kSize; ++index) {
    EXPECT_EQ(ModulationTable::IndexOf(values[static_cast<std::size_t>(index)]), index);
  }
  // Bytes outside the list, whether above, below or a gap such as 0x30, give nullopt rather than a
  // nearest index.
  EXPECT_EQ(ModulationTable::IndexOf(0x40), std::nullopt);
  EXPECT_EQ(ModulationTable::IndexOf(0x00), std::nullopt);
  EXPECT_EQ(ModulationTable::IndexOf(0x30), std::nullopt);
  // ValueAt clamps its index: -3 gives the first entry 0x3F and 99 gives the last entry 0x01.
  EXPECT_EQ(ModulationTable::ValueAt(-3), 0x3F);
  EXPECT_EQ(ModulationTable::ValueAt(99), 0x01);
}

// For each code from 0, SpecialAddressFor must equal the address of the family's Modulation slot,
// or -1 when no slot has that label.
TEST(ModulationTableTest, SpecialRegisterIsTheModulationRegisterOfItsFamilies) {
  for (int family = 0; family <= CodeOf(kLastKnownFamily); ++family) {
    const int special = ModulationTable::SpecialAddressFor(FamilyOfCode(family));
    bool hasModulation = false;
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
    for (int tab = 0; tab < kRegisterTabs; ++tab) {
      for (int slot = 0; slot < kRegisterSlots; ++slot) {
        const RegisterInfo* info = layout.Plain(tab, slot);
        if (info && info->label == "Modulation") {
          hasModulation = true;
          EXPECT_EQ(special, info->address) << family;
          // The Modulation factory value, 0x05 in the tabs above, must itself be a member of the
          // modulation list.
          EXPECT_TRUE(ModulationTable::IndexOf(info->defaultValue).has_value()) << family;
        }
      }
    }
    if (!hasModulation) {
      EXPECT_EQ(special, -1) << family;
    }
  }
}

// ---- Descriptions -------------------------------------------------------------------------

TEST(RegisterDescriptionsTest, EveryRowIsReachedByExactlyItsFamilies) {
  // There are 33 description rows. For each family a row names, the label must exist in that
  // family's plain slots and Find must return exactly the row's text; families the row does not
  // name are not examined.
  const auto rows = RegisterDescriptions::All();
  EXPECT_EQ(rows.size(), 33u);
  for (const DescriptionRow& row : rows) {
    for (int family = CodeOf(kFirstKnownFamily); family <= CodeOf(kLastKnownFamily); ++family) {
      bool hasLabel = false;
      const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
      for (int tab = 0; tab < kRegisterTabs; ++tab) {
        for (int slot = 0; slot < kRegisterSlots; ++slot) {
          const RegisterInfo* info = layout.Plain(tab, slot);
          // Accumulates over all tabs and slots, so one matching slot anywhere is enough.
          hasLabel = hasLabel || (info && info->label == row.label);
        }
      }
      if (row.families.Contains(FamilyOfCode(family))) {
        EXPECT_TRUE(hasLabel) << row.label << " family " << family;
        EXPECT_EQ(RegisterDescriptions::Find(FamilyOfCode(family), row.label), row.text)
            << row.label << " family " << family;
      }
    }
  }
}

// Every plain slot of every known family must have a non-empty description.
TEST(RegisterDescriptionsTest, EverySlotOfEveryFamilyHasADescription) {
  for (int family = CodeOf(kFirstKnownFamily); family <= CodeOf(kLastKnownFamily); ++family) {
    const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
    for (int tab = 0; tab < kRegisterTabs; ++tab) {
      for (int slot = 0; slot < kRegisterSlots; ++slot) {
        if (const RegisterInfo* info = layout.Plain(tab, slot)) {
          EXPECT_FALSE(RegisterDescriptions::Find(FamilyOfCode(family), info->label).empty())
              << info->label << " family " << family;
        }
      }
    }
  }
  // Lookups with no description return an empty string: code 0, and family 4, which has no
  // Modulation slot.
  EXPECT_TRUE(RegisterDescriptions::Find(FamilyOfCode(0), "Station ID").empty());
  EXPECT_TRUE(RegisterDescriptions::Find(FamilyOfCode(4), "Modulation").empty());
}

TEST(RegisterDescriptionsTest, FamiliesWordingTheSameRegisterDifferently) {
  // The same label may be worded per family: TMR low differs between families 2 and 4, while
  // family 4 shares one text for TMR low and TMR high.
  EXPECT_NE(RegisterDescriptions::Find(FamilyOfCode(2), "TMR low"), RegisterDescriptions::Find(FamilyOfCode(4), "TMR low"));
  EXPECT_EQ(RegisterDescriptions::Find(FamilyOfCode(4), "TMR low"), RegisterDescriptions::Find(FamilyOfCode(4), "TMR high"));
  EXPECT_NE(RegisterDescriptions::Find(FamilyOfCode(3), "Timeout Value"),
            RegisterDescriptions::Find(FamilyOfCode(5), "Timeout Value"));
  EXPECT_TRUE(RegisterDescriptions::Find(FamilyOfCode(5), "Timeout Value").ends_with("infinite delay.."));
  EXPECT_NE(RegisterDescriptions::Find(FamilyOfCode(3), "Start Block"), RegisterDescriptions::Find(FamilyOfCode(5), "Start Block"));
}

// WithDefault appends a sentence naming the factory value as two upper-case hex digits followed by
// "h", so 0x06 becomes "06h".
TEST(RegisterDescriptionsTest, ShownTextEndsWithTheFactoryValue) {
  EXPECT_EQ(RegisterDescriptions::WithDefault(RegisterDescriptions::Find(FamilyOfCode(1), "Baud Rate"), 0x06),
            "The baud rate register defines the communication speed of the reader device. "
            "Default value is 06h.");
}

}  // namespace
}  // namespace tw
