/*
 * Drives EditRegisterLogic against a fake edit and checks that each control (hex box, decimal box,
 * slider, spin, default) leaves the same value in the hex text, the decimal text, the slider
 * position and the followed target's text. The fixture first names the family's special register,
 * then follows one register, then opens. It then resets the write count, so each test counts only
 * the writes its own action causes. For the Modulation address the slider walks a list of 60
 * positions instead of 0..255, and a value outside that list is replaced by 3F. Every other
 * register is linear over 0..255.
 */
#include <gtest/gtest.h>

#include <string>

#include "registers/EditRegisterLogic.h"

namespace tw {
namespace {

// Stands in for the edit the window follows. It ignores the index, returns whatever text the test
// put in text, and counts each write, so tests can tell a real change from a mere follow or
// refresh.
class FakeTarget : public RegisterEditTarget {
 public:
  std::string TargetText(int) const override { return text; }
  void SetTargetText(int, std::string_view newText) override {
    text = newText;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

// With this family given to SetSpecialRegister, the Modulation address below becomes the list
// register; a family without the list reports special address -1.
constexpr FirmwareFamily kFamilyWithModulation = FirmwareFamily::Plenivox10;
constexpr int kModulationAddress = 0x1D;

class EditRegisterTest : public ::testing::Test {
 protected:
  // Follows a register on an open reader of a family that has the Modulation register.
  void FollowOpen(bool modulation, const std::string& text, std::uint8_t defaultValue = 0x25) {
    target.text = text;
    // Set before Follow, so the address being followed is already known as the family's list
    // register when it is taken over.
    edit.SetSpecialRegister(kFamilyWithModulation);
    // Index 3 only passes through to the target, which ignores it; 0x0F is the linear Timeout
    // Value register.
    edit.Follow(&target, 3, modulation ? "Modulation" : "Timeout Value",
                modulation ? kModulationAddress : 0x0F, defaultValue, "Some text.");
    // Only an opened window takes input; after closing every control is ignored (see
    // ClosedWindowIgnoresInputAndShowsNoRegister).
    edit.AfterOpenOrClose(true);
    // Writes caused while following, such as the Modulation correction to 3F, are dropped from the
    // count.
    target.writes = 0;
  }

  FakeTarget target;
  EditRegisterLogic edit;
};

enum class Action { Hex, Decimal, Slider, SpinUp, SpinDown, Default };

// One row: start is the target text before following, text feeds Hex and Decimal, position feeds
// Slider, and hex, decimal and expectedPosition are what the three displays show afterwards; hex
// is also what the target must hold.
struct EditCase {
  const char* name;
  bool modulation;
  const char* start;
  Action action;
  const char* text;  // Hex, Decimal
  int position;      // Slider
  const char* hex;
  const char* decimal;
  // For Modulation this is the list index, not the value: 3F sits at 0, 05 at 52, 04 at 53, 01 at
  // 59.
  int expectedPosition;
};

class EditRegisterControls : public EditRegisterTest,
                             public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditRegisterControls, ChangeReachesBoxesPositionAndTarget) {
  const EditCase& c = GetParam();
  // Default 0x05 makes the Default rows land on 05: position 5 when linear, list position 52 for
  // Modulation.
  FollowOpen(c.modulation, c.start, 0x05);
  switch (c.action) {
    case Action::Hex: edit.OnHexChanged(c.text); break;
    case Action::Decimal: edit.OnDecimalChanged(c.text); break;
    case Action::Slider: edit.OnSliderMoved(c.position); break;
    case Action::SpinUp: edit.OnSpin(true); break;
    case Action::SpinDown: edit.OnSpin(false); break;
    case Action::Default: edit.OnDefault(); break;
  }
  EXPECT_EQ(edit.HexValueText(), c.hex);
  EXPECT_EQ(edit.DecimalText(), c.decimal);
  EXPECT_EQ(edit.Position(), c.expectedPosition);
  EXPECT_EQ(target.text, c.hex) << "the followed edit receives every change";
}

// Worked cases: decimal 300 and slider 300 clamp to FF/255, slider -4 to 0, spin stops at both
// ends. Hex keeps digits only and at most two (g1 gives 1, 123 gives 12 = 18). On the list, SpinUp
// from 05 moves to 04, while 40, 30 and decimal 64 become 3F. A one-digit 4 in the list is kept as
// typed. The test name comes from each row's name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditRegisterControls,
    ::testing::Values(
        EditCase{"DecimalAboveByteClamps", false, "0A", Action::Decimal, "300", 0, "FF", "255", 255},
        EditCase{"Decimal", false, "0A", Action::Decimal, "17", 0, "11", "17", 17},
        EditCase{"SliderPastEnd", false, "0A", Action::Slider, "", 300, "FF", "255", 255},
        EditCase{"SliderBeforeStart", false, "0A", Action::Slider, "", -4, "00", "0", 0},
        EditCase{"SliderToStationId", false, "01", Action::Slider, "", 254, "FE", "254", 254},
        EditCase{"SpinUpStopsAt255", false, "FF", Action::SpinUp, "", 0, "FF", "255", 255},
        EditCase{"SpinDownStopsAt0", false, "00", Action::SpinDown, "", 0, "00", "0", 0},
        EditCase{"SpinUp", false, "0A", Action::SpinUp, "", 0, "0B", "11", 11},
        EditCase{"Default", false, "0A", Action::Default, "", 0, "05", "5", 5},
        EditCase{"HexKeepsDigitsOnly", false, "0A", Action::Hex, "g1", 0, "1", "1", 1},
        EditCase{"HexAtMostTwoDigits", false, "0A", Action::Hex, "123", 0, "12", "18", 18},
        EditCase{"ModulationFirst", true, "05", Action::Slider, "", 0, "3F", "63", 0},
        EditCase{"ModulationLast", true, "05", Action::Slider, "", 59, "01", "1", 59},
        EditCase{"ModulationPastEnd", true, "05", Action::Slider, "", 80, "01", "1", 59},
        EditCase{"ModulationOutsideList", true, "05", Action::Hex, "40", 0, "3F", "63", 0},
        EditCase{"ModulationOutsideList30", true, "05", Action::Hex, "30", 0, "3F", "63", 0},
        EditCase{"ModulationOneDigitInList", true, "05", Action::Hex, "4", 0, "4", "4", 53},
        EditCase{"ModulationDecimalOutside", true, "05", Action::Decimal, "64", 0, "3F", "63", 0},
        EditCase{"ModulationSpinUp", true, "05", Action::SpinUp, "", 0, "04", "4", 53},
        EditCase{"ModulationSpinDownAtStart", true, "3F", Action::SpinDown, "", 0, "3F", "63", 0},
        EditCase{"ModulationSpinUpAtEnd", true, "01", Action::SpinUp, "", 0, "01", "1", 59},
        EditCase{"ModulationDefault", true, "3F", Action::Default, "", 0, "05", "5", 52}),
    [](const auto& info) { return std::string(info.param.name); });

// Title adds the address and Description the default, both as two hex digits with h. Following a
// second register replaces all of it, and the Modulation address switches the range to the
// 59-position list.
TEST_F(EditRegisterTest, FollowShowsTitleDescriptionAndRange) {
  FollowOpen(false, "0A", 0x0A);
  EXPECT_TRUE(edit.Enabled());
  EXPECT_EQ(edit.Title(), "Timeout Value (0Fh)");
  EXPECT_EQ(edit.Description(), "Some text. Default value is 0Ah.");
  EXPECT_EQ(edit.RangeMaximum(), 255);
  EXPECT_EQ(edit.HexValueText(), "0A");
  EXPECT_EQ(edit.DecimalText(), "10");
  EXPECT_EQ(edit.Position(), 10);

  target.text = "05";
  edit.Follow(&target, 5, "Modulation", kModulationAddress, 0x05, "Other text.");
  EXPECT_EQ(edit.RangeMaximum(), 59);
  EXPECT_EQ(edit.Position(), 52);
  EXPECT_EQ(target.writes, 0) << "following alone changes nothing";
}

// Refresh takes over the target's text unpadded ("7" stays "7") and an empty text empties both
// boxes; neither direction writes back.
TEST_F(EditRegisterTest, RefreshTakesOverTheTargetText) {
  FollowOpen(false, "0A");
  target.text = "7";
  edit.Refresh();
  EXPECT_EQ(edit.HexValueText(), "7");
  EXPECT_EQ(edit.DecimalText(), "7");
  target.text = "";
  edit.Refresh();
  EXPECT_EQ(edit.HexValueText(), "");
  EXPECT_EQ(edit.DecimalText(), "");
  EXPECT_EQ(target.writes, 0);
}

// A followed Modulation value outside the list (40) is shown and written back as 3F.
TEST_F(EditRegisterTest, ModulationValueOutsideTheListIsCorrectedWhenFollowed) {
  FollowOpen(true, "40");
  EXPECT_EQ(edit.HexValueText(), "3F");
  EXPECT_EQ(target.text, "3F");
}

// Closing drops the target and the family's special address and restores placeholder title,
// description and default 0. Afterwards input reaches neither the boxes nor the target: hex stays
// empty, decimal shows 0.
TEST_F(EditRegisterTest, ClosedWindowIgnoresInputAndShowsNoRegister) {
  FollowOpen(false, "0A");
  edit.AfterOpenOrClose(false);
  EXPECT_FALSE(edit.Enabled());
  EXPECT_FALSE(edit.HasTarget());
  EXPECT_EQ(edit.Title(), "Register");
  EXPECT_EQ(edit.Description(), "Description");
  EXPECT_EQ(edit.CurrentAddress(), -1);
  EXPECT_EQ(edit.SpecialAddress(), -1);
  EXPECT_EQ(edit.DefaultValue(), 0);

  edit.OnHexChanged("12");
  EXPECT_EQ(edit.HexValueText(), "");
  edit.OnDecimalChanged("5");
  EXPECT_EQ(edit.DecimalText(), "0");
  edit.OnSliderMoved(9);
  edit.OnSpin(true);
  edit.OnDefault();
  EXPECT_EQ(edit.HexValueText(), "");
  EXPECT_EQ(target.text, "0A");
  EXPECT_EQ(target.writes, 0);
}

// Losing the followed register (a tab without registers) must not forget which register of
// the open reader's family is the Modulation register.
TEST_F(EditRegisterTest, DisableWhileOpenKeepsTheSpecialRegisterAndFollowReenables) {
  FollowOpen(false, "0A");
  // Disable drops only the followed register; the special address survives until
  // AfterOpenOrClose(false).
  edit.Disable();
  EXPECT_FALSE(edit.Enabled());
  EXPECT_EQ(edit.SpecialAddress(), kModulationAddress);

  target.text = "05";
  edit.Follow(&target, 5, "Modulation", kModulationAddress, 0x05, "Text.");
  EXPECT_TRUE(edit.Enabled());
  EXPECT_EQ(edit.RangeMaximum(), 59);
  // Position 0 of the list writes 3F into the newly followed target.
  edit.OnSliderMoved(0);
  EXPECT_EQ(target.text, "3F");
}

// Decimal 300 clamps to FF, which the target already holds, so nothing is written; the decimal box
// must still be rewritten from 300 to 255.
TEST_F(EditRegisterTest, DecimalAboveByteShowsTheClampedNumberEvenWhenHexIsUnchanged) {
  FollowOpen(false, "FF");
  edit.OnDecimalChanged("300");
  EXPECT_EQ(edit.HexValueText(), "FF");
  EXPECT_EQ(edit.DecimalText(), "255");
  EXPECT_EQ(target.writes, 0);
}

}  // namespace
}  // namespace tw
