/*
 * Tests for RegisterSettingsSection, which turns a RegisterValues into named key/value pairs with
 * Store and reads such pairs back with Load. Store emits register, then protocol, then
 * operation-mode bytes as upper-case hex strings in a fixed order. Load matches keys without
 * regard to case, parses values as hex, ignores keys it does not know and leaves bytes whose key
 * is absent untouched. Load's result says whether any known key was found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registers/RegisterSettingsSection.h"

namespace tw {
namespace {

// Gives each byte a different value so a misplaced key shows up. Bytes are numbered in store
// order: 24 register bytes get 0x10 to 0x27, 4 protocol bytes get 0x28 to 0x2B and 2
// operation-mode bytes get 0x2C to 0x2D.
RegisterValues Distinct() {
  RegisterValues values;
  std::uint8_t next = 0x10;
  for (auto& tab : values.registers) {
    for (auto& value : tab) value = next++;
  }
  for (auto& value : values.protocol) value = next++;
  for (auto& value : values.operationMode) value = next++;
  return values;
}

// Pair index equals the value minus 0x10. For example, Register_2_7 sits at index 2*8+7 = 23 and
// holds 0x10+23 = 0x27, so it is written as "27".
TEST(RegisterSettingsSectionTest, StoresThirtyKeysInOrder) {
  const std::vector<SettingsPair> pairs = RegisterSettingsSection::Store(Distinct());
  ASSERT_EQ(pairs.size(), 30u);
  EXPECT_EQ(pairs[0], SettingsPair("Register_0_0", "10"));
  EXPECT_EQ(pairs[7], SettingsPair("Register_0_7", "17"));
  EXPECT_EQ(pairs[8], SettingsPair("Register_1_0", "18"));
  EXPECT_EQ(pairs[16], SettingsPair("Register_2_0", "20"));
  EXPECT_EQ(pairs[23], SettingsPair("Register_2_7", "27"));
  EXPECT_EQ(pairs[24], SettingsPair("Protocol_0", "28"));
  EXPECT_EQ(pairs[27], SettingsPair("Protocol_3", "2B"));
  EXPECT_EQ(pairs[28], SettingsPair("OperationMode_0", "2C"));
  EXPECT_EQ(pairs[29], SettingsPair("OperationMode_1", "2D"));
  EXPECT_EQ(RegisterSettingsSection::kName, "Register");
}

TEST(RegisterSettingsSectionTest, LoadRestoresWhatWasStored) {
  const RegisterValues saved = Distinct();
  RegisterValues loaded;
  // A round trip through Store and Load must reproduce every byte and report a match.
  EXPECT_TRUE(RegisterSettingsSection::Load(RegisterSettingsSection::Store(saved), loaded));
  EXPECT_EQ(loaded, saved);
}

TEST(RegisterSettingsSectionTest, LoadToleratesForeignCaseUnknownKeysAndBadValues) {
  RegisterValues values;
  values.registers[0][0] = 0x01;
  values.protocol[1] = 0x77;
  const std::vector<SettingsPair> pairs = {
      {"REGISTER_2_0", "5a"},          // case of key and value do not matter
      {"Register_0_1", "123"},         // low 8 bits
      {"Protocol_0", "zz"},            // not a number: 0
      {"OperationMode_1", "FF"},
      {"Register_3_0", "11"},          // no such register
      {"Register_0_0_extra", "11"},
      {"", ""},
  };
  // Load still reports true because some keys were recognised, even though others are malformed or
  // unknown.
  EXPECT_TRUE(RegisterSettingsSection::Load(pairs, values));
  EXPECT_EQ(values.registers[2][0], 0x5A);
  EXPECT_EQ(values.registers[0][1], 0x23);
  EXPECT_EQ(values.protocol[0], 0x00);
  EXPECT_EQ(values.operationMode[1], 0xFF);
  EXPECT_EQ(values.registers[0][0], 0x01);  // missing keys keep their bytes
  EXPECT_EQ(values.protocol[1], 0x77);
}

TEST(RegisterSettingsSectionTest, LoadWithoutAnyKnownKeyReportsNothingMatched) {
  RegisterValues values = Distinct();
  const std::vector<SettingsPair> pairs = {{"LoginKey", "00"}};
  EXPECT_FALSE(RegisterSettingsSection::Load(pairs, values));
  // Distinct is deterministic, so a fresh call is the unchanged original; a Load that matches
  // nothing must not write any byte.
  EXPECT_EQ(values, Distinct());
}

}  // namespace
}  // namespace tw
