/*
 * Tests SettingsSections, which writes every name in SettingsSections::kOrder as a bracketed
 * header followed by an empty line, lets one FakeSectionOwner per known name fill that slot, and
 * hands parsed text back to the attached owners. The fixture attaches both owners before setting
 * their fields, and Store still writes the new values, so Store reads the owners when it is
 * called. Load leaves an owner untouched when its section or one of its keys is absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "session/SettingsSections.h"
#include "tests/support/FakeSectionOwner.h"

namespace tw {
namespace {

// Builds the text Store gives when no owner adds keys: each name in kOrder as a header line
// followed by one empty CRLF line.
std::string EmptyFile() {
  std::string text;
  for (std::string_view name : SettingsSections::kOrder) {
    text += "[" + std::string(name) + "]\r\n\r\n";
  }
  return text;
}

TEST(SettingsSectionsTest, UnownedSectionsAreWrittenEmptyInTheFixedOrder) {
  SettingsSections sections;
  EXPECT_EQ(sections.Store(),
            "[Register]\r\n\r\n[StandardOperations]\r\n\r\n[ISOCommands]\r\n\r\n[KSW]\r\n\r\n"
            "[Ticketing]\r\n\r\n[DESFire]\r\n\r\n[MyD-S]\r\n\r\n[Wiegand]\r\n\r\n"
            "[Firmware]\r\n\r\n[JewelTag]\r\n\r\n[Terminal]\r\n\r\n[KeyManagement]\r\n\r\n");
}

class SettingsSectionsOwnedTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sections.Attach(terminal));
    ASSERT_TRUE(sections.Attach(desfire));
    terminal.number = 3;
    terminal.reg = 0xC8;
    terminal.text = "11 22";
    desfire.number = -1;
    desfire.reg = 0x05;
  }

  SettingsSections sections;
  FakeSectionOwner terminal{"Terminal"};
  FakeSectionOwner desfire{"DESFire"};
};

TEST_F(SettingsSectionsOwnedTest, EachOwnerWritesItsKeysInItsOwnSlot) {
  std::string expected = EmptyFile();
  // The offset 11 is the length of "[DESFire]\r\n", so the keys land after the header line and
  // before its empty line; the 12 below is the length of "[Terminal]\r\n".
  expected.replace(expected.find("[DESFire]\r\n") + 11, 0,
                   "Number = -1\r\nReg = 05\r\nText = \r\n");
  expected.replace(expected.find("[Terminal]\r\n") + 12, 0,
                   "Number = 3\r\nReg = C8\r\nText = 11 22\r\n");
  EXPECT_EQ(sections.Store(), expected);
}

TEST_F(SettingsSectionsOwnedTest, StoredTextLoadsBackWithInnerBlanksRemoved) {
  const std::string text = sections.Store();
  SettingsSections other;
  FakeSectionOwner terminal2{"Terminal"};
  FakeSectionOwner desfire2{"DESFire"};
  ASSERT_TRUE(other.Attach(desfire2));
  ASSERT_TRUE(other.Attach(terminal2));
  other.Load(text);
  EXPECT_EQ(terminal2.number, 3);
  EXPECT_EQ(terminal2.reg, 0xC8);
  // "Text = 11 22" comes back as "1122" because section parsing drops blanks inside a value.
  EXPECT_EQ(terminal2.text, "1122");
  EXPECT_EQ(desfire2.number, -1);
  EXPECT_EQ(desfire2.reg, 0x05);
  EXPECT_EQ(desfire2.text, "");
}

TEST_F(SettingsSectionsOwnedTest, MissingSectionOrKeyLeavesTheCurrentValues) {
  // "[terminal]" matches Terminal and "reg" matches Reg regardless of case, while Register's
  // Number is not Terminal's, so number stays 3; DESFire is absent, so desfire is never loaded.
  sections.Load("[terminal]\r\nreg = 7\r\n\r\n[Register]\r\nNumber = 9\r\n");
  EXPECT_EQ(terminal.loads, 1);
  EXPECT_EQ(terminal.reg, 0x07);
  EXPECT_EQ(terminal.number, 3);
  EXPECT_EQ(terminal.text, "11 22");
  EXPECT_EQ(desfire.loads, 0);
  EXPECT_EQ(desfire.number, -1);
}

TEST_F(SettingsSectionsOwnedTest, AttachRefusesUnknownNamesAndSecondOwners) {
  FakeSectionOwner misspelt{"terminal"};
  FakeSectionOwner unknown{"Options"};
  FakeSectionOwner second{"Terminal"};
  EXPECT_FALSE(sections.Attach(misspelt));
  EXPECT_FALSE(sections.Attach(unknown));
  EXPECT_FALSE(sections.Attach(second));

  sections.Detach(terminal);
  // Index 10 is Terminal's place in kOrder; after Detach the slot still answers with an owner of
  // that name, but not the detached one.
  EXPECT_EQ(sections.OwnerAt(10).SectionName(), "Terminal");
  EXPECT_NE(&sections.OwnerAt(10), &terminal);
  EXPECT_TRUE(sections.Attach(second));
  EXPECT_EQ(&sections.OwnerAt(10), &second);
  sections.Detach(second);
}

}  // namespace
}  // namespace tw
