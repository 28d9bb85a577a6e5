/*
 * Exercises RegisterPageLogic with an attached EditRegisterLogic against FakeRegisterConnection,
 * which answers reads from an EEPROM map and logs each call. Update with an open state reads the
 * family's registers in a fixed order into tab/slot arrays, the protocol bytes and the operation
 * mode. The page then derives slot texts, check boxes, the baud slider, the card type list and
 * unknown marks from those values, and user events edit the values and mark them pending.
 * WriteRegisters and SetImmediately turn values into commands, while StoreSettings and
 * LoadSettings move them to and from key/value pairs without touching the reader.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "registers/EditRegisterLogic.h"
#include "registers/RegisterPageLogic.h"
#include "tests/registers/FakeRegisterConnection.h"

namespace tw {
namespace {

using test::FakeRegisterConnection;
using Addresses = std::vector<int>;

// Builds the fake's log line for a command from plain ints: {0x0A, 0xFE} gives "write register
// 0AFE" under ASCII and "write register [0A FE]" otherwise.
std::string Describe(RegisterFraming framing, const std::string& name, std::vector<int> bytes) {
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  if (framing == RegisterFraming::AsciiText) return name + " " + ToHex(data);
  return name + " [" + ToHex(data, " ") + "]";
}

// The factory EEPROM of a family as a reader would hold it.
std::map<std::uint8_t, std::uint8_t> FactoryEeprom(int family) {
  std::map<std::uint8_t, std::uint8_t> eeprom;
  // Collects every register the layout defines for the family, plain slots on each register tab,
  // each protocol tab and the operation mode, at its default value; addresses the layout lacks
  // stay out of the map.
  const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(family));
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const auto* info = layout.Plain(tab, slot)) eeprom[info->address] = info->defaultValue;
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    if (const auto* info = layout.Protocol(tab)) eeprom[info->address] = info->defaultValue;
  }
  if (const auto* mode = layout.OperationMode()) eeprom[mode->address] = mode->defaultValue;
  return eeprom;
}

class RegisterPageTest : public ::testing::Test {
 protected:
  // Attached before any Update, so opening can already point the window at the first register.
  void SetUp() override { page.AttachEditRegister(&edit); }

  // Opens a reader of the given family code through a fresh fake; PC/SC is reported as the maker's
  // PC/SC device and the ASCII flag is true only for AsciiText.
  void Open(int family, RegisterFraming framing = RegisterFraming::AsciiText,
            std::int32_t portBaud = 9600) {
    // Filled only when empty, so a test can set bytes beforehand; the map then persists across
    // later Open calls in the same test unless cleared.
    if (eeprom.empty()) eeprom = FactoryEeprom(family);
    fake = std::make_unique<FakeRegisterConnection>(framing);
    fake->eeprom = eeprom;
    fake->rawAnswers = rawAnswers;
    state = {true, FamilyOfCode(family),
             framing == RegisterFraming::Pcsc ? kDeviceMakerPcsc : kDeviceSerial,
             framing == RegisterFraming::AsciiText, portBaud};
    // Update reads through the fake, so the log is cleared only after the follow-up calls;
    // reopening also drops pending edits (ReopeningClearsPendingChanges).
    page.Update(state, fake.get());
    edit.AfterOpenOrClose(true);
    page.OnPageShown(true);
    fake->calls.clear();
  }

  // Update with a closed state and no connection empties the page; the fake stays alive so tests
  // can check nothing more reaches it.
  void Close() {
    state.open = false;
    page.Update(state, nullptr);
  }

  // Copied into each new fake by Open, so changes made after Open do not reach the current fake.
  std::map<std::uint8_t, std::uint8_t> eeprom;
  std::map<std::uint8_t, DataBuffer> rawAnswers;
  RegisterReaderState state;
  std::unique_ptr<FakeRegisterConnection> fake;
  EditRegisterLogic edit;
  // Declared after edit, so it is destroyed first while the edit it points at still exists.
  RegisterPageLogic page;
};

// ---- Reading ------------------------------------------------------------------------------

struct ReadCase {
  int family;
  RegisterFraming framing;
  Addresses order;
};

// Read orders per family code, not ascending: family 4 reads 0B, 13 and 0E last, family 1 reads
// only three bytes, and family 10 drops 1A and adds 20 compared with family 6.
const Addresses kFamily1Order = {0x04, 0x06, 0x05};
const Addresses kFamily4Order = {0x0A, 0x0C, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x15,
                                 0x16, 0x17, 0x18, 0x19, 0x0B, 0x13, 0x0E};
const Addresses kFamily6Order = {0x0A, 0x0C, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x15,
                                 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1D, 0x1E, 0x1C,
                                 0x1F, 0x0D, 0x0B, 0x13, 0x1B, 0x0E};
const Addresses kFamily10Order = {0x0A, 0x0C, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x15,
                                  0x16, 0x17, 0x18, 0x19, 0x1D, 0x1E, 0x1C, 0x1F,
                                  0x0D, 0x0B, 0x13, 0x1B, 0x20, 0x0E};

class RegisterPageRead : public RegisterPageTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(RegisterPageRead, ReadsEveryRegisterInOrderIntoItsSlot) {
  const ReadCase& c = GetParam();
  // XOR with A5 maps distinct addresses to distinct values, none equal to its address, so a byte
  // landing in the wrong slot shows as a mismatch.
  for (int address : c.order) eeprom[static_cast<std::uint8_t>(address)] = static_cast<std::uint8_t>(address ^ 0xA5);
  // A fresh fake is used instead of Open, so the log still holds the reads Update makes; the other
  // vendor's PC/SC type must read with rp as well.
  fake = std::make_unique<FakeRegisterConnection>(c.framing);
  fake->eeprom = eeprom;
  page.Update({true, FamilyOfCode(c.family), c.framing == RegisterFraming::Pcsc ? kDeviceOtherPcsc : kDeviceSerial,
               c.framing == RegisterFraming::AsciiText, 9600},
              fake.get());

  std::vector<std::string> expected;
  const std::string name = c.framing == RegisterFraming::Pcsc ? "rp" : "read register";
  for (int address : c.order) expected.push_back(Describe(c.framing, name, {address}));
  // Exactly these reads and nothing else: no resync and no writes while reading.
  EXPECT_EQ(fake->calls, expected);

  // Every value byte of an existing register holds that register's EEPROM byte.
  const RegisterLayout& layout = RegisterLayout::ForFamily(FamilyOfCode(c.family));
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const auto* info = layout.Plain(tab, slot)) {
        EXPECT_EQ(page.Values().registers[tab][slot], info->address ^ 0xA5) << info->label;
      }
    }
  }
  EXPECT_EQ(page.Values().protocol[0], layout.Protocol(0)->address ^ 0xA5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterPageRead,
    ::testing::Values(ReadCase{1, RegisterFraming::AsciiText, kFamily1Order},
                      ReadCase{4, RegisterFraming::AsciiText, kFamily4Order},
                      ReadCase{4, RegisterFraming::BinaryCounted, kFamily4Order},
                      ReadCase{4, RegisterFraming::Pcsc, kFamily4Order},
                      ReadCase{6, RegisterFraming::BinaryCounted, kFamily6Order},
                      ReadCase{10, RegisterFraming::Pcsc, kFamily10Order}));

// An answer that holds no value leaves its register unknown: shown empty, not as 00. The
// registers after it are still read, since the reader did answer.
TEST_F(RegisterPageTest, MalformedAnswersLeaveTheirRegisterUnknown) {
  using Bytes = std::vector<std::uint8_t>;
  // Station ID (0A), Timeout Value (0F) and TMR low (10) get answers that hold no single value:
  // "?", "1G" and 600 digits under ASCII, two or three bytes under BinaryCounted.
  const struct {
    RegisterFraming framing;
    std::map<std::uint8_t, DataBuffer> answers;
  } rows[] = {
      {RegisterFraming::AsciiText,
       {{0x0A, TextData("?")}, {0x0F, TextData("1G")}, {0x10, TextData(std::string(600, 'F'))}}},
      {RegisterFraming::BinaryCounted,
       {{0x0A, CountedData(Bytes{0x00, 0x01})}, {0x0F, CountedData(Bytes{0x02, 0x55})},
        {0x10, CountedData(Bytes{0x3F, 0x3F, 0x3F})}}},
  };
  for (const auto& row : rows) {
    rawAnswers = row.answers;
    // Each row opens a new fake, so the framings share no connection state; eeprom stays the
    // family 4 factory map from the first row.
    Open(4, row.framing);
    EXPECT_EQ(page.UnknownRegisters(), (std::vector<std::string>{"Station ID", "Timeout Value", "TMR low"}))
        << static_cast<int>(row.framing);
    // Slot 0 shows empty rather than 00, while slot 1 keeps its factory 00, slot 4 its 03 and
    // Prot. 1 its 41.
    EXPECT_EQ(page.SlotText(0), "");
    EXPECT_TRUE(page.SlotUnknown(0));
    EXPECT_EQ(page.SlotText(1), "00");
    EXPECT_FALSE(page.SlotUnknown(1));
    EXPECT_EQ(page.Values().registers[0][4], 0x03) << "later registers are still read";
    EXPECT_EQ(page.ProtocolText(), "41");
  }
}

// A read without any answer leaves the line in doubt (its answer may arrive during the next
// read): nothing more is read and every remaining register is unknown.
TEST_F(RegisterPageTest, AReadWithoutAnswerEndsTheReading) {
  for (const RegisterFraming framing : {RegisterFraming::AsciiText, RegisterFraming::BinaryCounted,
                                        RegisterFraming::Pcsc}) {
    // A cleared buffer stands for no answer at all, unlike the malformed answers above.
    DataBuffer none{};
    ClearData(none);
    rawAnswers = {{0x0F, none}};
    fake = std::make_unique<FakeRegisterConnection>(framing);
    fake->eeprom = FactoryEeprom(4);
    fake->rawAnswers = rawAnswers;
    page.Update({true, FirmwareFamily::Zwyn20, framing == RegisterFraming::Pcsc ? kDeviceMakerPcsc : kDeviceSerial,
                 framing == RegisterFraming::AsciiText, 9600},
                fake.get());
    // 0F is the third read in this family's order, so the log stops after three calls: Station ID
    // and Baud Rate keep their values and the other 13, Timeout Value through Operation Mode, stay
    // unknown.
    ASSERT_EQ(fake->calls.size(), 3u) << static_cast<int>(framing);
    const std::vector<std::string> unknown = page.UnknownRegisters();
    ASSERT_EQ(unknown.size(), kFamily4Order.size() - 2);
    EXPECT_EQ(unknown.front(), "Timeout Value");
    EXPECT_EQ(unknown.back(), "Operation Mode");
    EXPECT_EQ(page.SlotText(0), "01");
    EXPECT_EQ(page.SlotText(2), "");
  }
}

// Controls that change only some bits of an unknown byte stay disabled and show nothing.
TEST_F(RegisterPageTest, UnknownBytesShowNothingAndOnlyWholeValuesEditThem) {
  DataBuffer none{};
  ClearData(none);
  rawAnswers[0x0C] = none;  // "Baud Rate": everything from here on is unknown
  Open(4);
  // Controls that set single bits (radios, bits, card types) are disabled; the protocol and
  // operation mode edits take whole bytes, so they stay enabled but empty.
  EXPECT_EQ(page.BaudText(), RegisterPageLogic::kUnknownBaudText);
  EXPECT_TRUE(page.BaudUnknown());
  EXPECT_TRUE(page.FramingUnknown());
  EXPECT_FALSE(page.RadiosEnabled());
  EXPECT_FALSE(page.BinaryChecked());
  EXPECT_FALSE(page.BitsEnabled());
  for (int bit = 0; bit < kProtocolBits; ++bit) EXPECT_FALSE(page.BitChecked(bit));
  EXPECT_TRUE(page.ProtocolEditEnabled());
  EXPECT_EQ(page.ProtocolText(), "");
  EXPECT_TRUE(page.OperationModeEnabled());
  EXPECT_EQ(page.OperationModeText(), "");
  EXPECT_FALSE(page.CardTypesEnabled());
  for (const auto& item : page.CardTypes()) EXPECT_FALSE(item.selected) << item.label;

  // Partial changes are refused; the byte stays unknown.
  page.OnProtocolRadio(true);
  page.OnBitClicked(0, true);
  page.OnCardTypeSelectionChanged({true, false, false}, 0);
  EXPECT_TRUE(page.FramingUnknown());
  EXPECT_TRUE(page.OperationModeUnknown());

  // Leaving an unknown edit empty keeps it unknown; a typed digit is a whole value.
  page.OnRegisterEditFocus(2);
  page.OnRegisterEditFocusLost(2);
  EXPECT_TRUE(page.SlotUnknown(2));
  EXPECT_EQ(page.SlotText(2), "");
  // A typed 5 makes the byte known, padded to 05 when focus leaves.
  page.OnRegisterEditChanged(2, "5");
  page.OnRegisterEditFocusLost(2);
  EXPECT_FALSE(page.SlotUnknown(2));
  EXPECT_EQ(page.SlotText(2), "05");

  // Losing focus without typing keeps the protocol byte unknown; a known byte explicitly emptied
  // pads to 00 instead (ShortValueIsPaddedWhenTheEditLosesTheFocus).
  page.OnProtocolEditFocusLost();
  EXPECT_TRUE(page.ShownProtocolUnknown());
  // 43 is a whole byte, so radios and bits return, and bit 1 of 43 checks Binary.
  page.OnProtocolEditChanged("43");
  EXPECT_TRUE(page.RadiosEnabled());
  EXPECT_TRUE(page.BinaryChecked());
  EXPECT_TRUE(page.BitsEnabled());

  // Position 2 writes the baud register, which makes it known: 38400 Baud.
  page.OnSliderMoved(2);
  EXPECT_FALSE(page.BaudUnknown());
  EXPECT_EQ(page.BaudText(), "38400 Baud");
  page.OnOperationModeEditChanged("3");
  EXPECT_TRUE(page.CardTypesEnabled());
}

// Nothing is written while any register the write covers is unknown: not by Apply Settings,
// not by the immediate set. Values given by the user, the defaults or a settings file lift it.
TEST_F(RegisterPageTest, UnknownRegistersBlockEveryWrite) {
  DataBuffer none{};
  ClearData(none);
  rawAnswers[0x17] = TextData("?");  // "Sel. Time ISO14443A", Reg. 2 slot 2
  rawAnswers[0x0E] = TextData("");   // "Operation Mode", the last one read
  Open(4);
  ASSERT_EQ(page.UnknownRegisters(), (std::vector<std::string>{"Sel. Time ISO14443A", "Operation Mode"}));

  // The edit is kept, but no write command is built while other bytes the write covers are
  // unknown.
  page.OnRegisterEditChanged(0, "07");
  EXPECT_TRUE(page.WriteCommands().empty());
  EXPECT_FALSE(page.WriteRegisters(*fake));
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_TRUE(page.Pending()) << "the edit is still waiting to be applied";

  // Tab 1, slot 1, counted from zero, is the unknown Sel. Time ISO14443A; no immediate command is
  // offered for it.
  page.OnRegisterTabChanged(1);
  page.OnRegisterEditFocus(1);
  EXPECT_FALSE(page.ImmediateCommand().has_value());

  // A settings file that names the register gives it a value.
  page.LoadSettings(std::vector<SettingsPair>{{"Register_1_1", "22"}});
  EXPECT_EQ(page.UnknownRegisters(), (std::vector<std::string>{"Operation Mode"}));
  // A typed operation mode lifts the last unknown byte; only now does Apply write, and the fake
  // takes both the loaded 22 and the earlier 07.
  page.OnOperationModeEditChanged("FF");
  EXPECT_TRUE(page.UnknownRegisters().empty());
  EXPECT_TRUE(page.WriteRegisters(*fake));
  EXPECT_EQ(fake->eeprom[0x17], 0x22);
  EXPECT_EQ(fake->eeprom[0x0A], 0x07);

  // No answer on the first read leaves all 15 registers unknown; SetDefaults gives each of them a
  // value.
  rawAnswers[0x0A] = none;
  Open(4);
  EXPECT_EQ(page.UnknownRegisters().size(), kFamily4Order.size());
  page.SetDefaults();
  EXPECT_TRUE(page.UnknownRegisters().empty());
}

// A settings file keeps no value that was never read: unknown registers are left out, and
// loading that file leaves them unknown.
TEST_F(RegisterPageTest, SettingsLeaveOutUnknownRegisters) {
  rawAnswers[0x0A] = TextData("?");
  rawAnswers[0x0B] = TextData("?");
  Open(4);
  // Stored with every byte known, this is 30 keys (as in the family 6 round trip below); the two
  // unknown bytes, Register_0_0 and Protocol_0, are left out.
  const std::vector<SettingsPair> stored = page.StoreSettings();
  EXPECT_EQ(stored.size(), 30u - 2u);
  for (const auto& [key, value] : stored) {
    EXPECT_NE(key, "Register_0_0");
    EXPECT_NE(key, "Protocol_0");
  }
  // Loading restores every other byte, but these two stay unknown.
  page.LoadSettings(stored);
  EXPECT_EQ(page.UnknownRegisters(), (std::vector<std::string>{"Station ID", "Prot. 1"}));
}

// Family 1 has two plain registers on tab 0, its own bit names, no card type list, no operation
// mode and a slider up to 3. Protocol 03 checks bits 0 and 1 and so Binary, and baud register 02
// is 38400 Baud.
TEST_F(RegisterPageTest, MifareZeroFourteenShowsTwoRegistersAndFiveBits) {
  eeprom = {{0x04, 0x01}, {0x06, 0x02}, {0x05, 0x03}};
  Open(1);
  EXPECT_EQ(page.SlotLabel(0), "Station ID");
  EXPECT_EQ(page.SlotText(0), "01");
  EXPECT_EQ(page.SlotLabel(1), "Baud Rate");
  EXPECT_EQ(page.SlotText(1), "02");
  for (int slot = 2; slot < kRegisterSlots; ++slot) {
    EXPECT_EQ(page.SlotLabel(slot), "Register");
    EXPECT_EQ(page.SlotText(slot), "");
    EXPECT_FALSE(page.SlotEnabled(slot));
  }
  const std::vector<std::string> bits = {"Auto Start", "Protocol", "Extend ID", "Binary Timeout",
                                         "Korvatin",   "Bit 6",    "Bit 7",     "Bit 8"};
  for (int bit = 0; bit < kProtocolBits; ++bit) EXPECT_EQ(page.BitLabel(bit), bits[bit]);
  EXPECT_TRUE(page.BitChecked(0));
  EXPECT_TRUE(page.BitChecked(1));
  EXPECT_TRUE(page.BinaryChecked());
  EXPECT_EQ(page.ProtocolText(), "03");
  EXPECT_TRUE(page.CardTypes().empty());
  EXPECT_FALSE(page.OperationModeEnabled());
  EXPECT_EQ(page.OperationModeText(), "");
  EXPECT_EQ(page.SliderMaximum(), 3);
  EXPECT_EQ(page.BaudText(), "38400 Baud");

  // The other register tabs and Prot. 2 hold nothing on this family: generic labels, disabled,
  // empty.
  for (int tab : {1, 2}) {
    page.OnRegisterTabChanged(tab);
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      EXPECT_EQ(page.SlotLabel(slot), "Register");
      EXPECT_FALSE(page.SlotEnabled(slot));
    }
  }
  page.OnProtocolTabChanged(1);
  EXPECT_FALSE(page.BitsEnabled());
  EXPECT_EQ(page.BitLabel(0), "Bit 1");
  EXPECT_EQ(page.ProtocolText(), "");
}

// The baud comes from the reader state's port baud and the framing word from the ASCII flag; PC/SC
// shows only USB, and a closed reader shows nothing.
TEST_F(RegisterPageTest, StatusTextNamesTheConnection) {
  Open(4, RegisterFraming::BinaryCounted, 115200);
  EXPECT_EQ(page.StatusText(), "active: 115200 Baud binary");
  Open(4, RegisterFraming::AsciiText, 9600);
  EXPECT_EQ(page.StatusText(), "active: 9600 Baud ASCII");
  Open(4, RegisterFraming::Pcsc);
  EXPECT_EQ(page.StatusText(), "active: USB");
  Close();
  EXPECT_EQ(page.StatusText(), "");
}

// Closing zeroes the values, restores placeholder labels, puts the slider at 0 (9600 Baud), drops
// the pending edit and empties the attached window.
TEST_F(RegisterPageTest, ClosingEmptiesThePage) {
  Open(6);
  page.OnRegisterEditChanged(0, "12");
  Close();
  EXPECT_EQ(page.Values(), RegisterValues{});
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    EXPECT_EQ(page.SlotLabel(slot), "Register");
    EXPECT_EQ(page.SlotText(slot), "");
    EXPECT_FALSE(page.SlotEnabled(slot));
  }
  EXPECT_EQ(page.BitLabel(7), "Bit 8");
  EXPECT_FALSE(page.BitChecked(0));
  EXPECT_TRUE(page.CardTypes().empty());
  EXPECT_FALSE(page.BinaryChecked());
  EXPECT_FALSE(page.RadiosEnabled());
  EXPECT_EQ(page.SliderMaximum(), 0);
  EXPECT_EQ(page.BaudText(), "9600 Baud");
  EXPECT_FALSE(page.ApplyEnabled());
  EXPECT_FALSE(page.Pending());
  EXPECT_FALSE(page.DocumentCommandsEnabled());
  EXPECT_FALSE(edit.Enabled());
  EXPECT_EQ(edit.Title(), "Register");
  EXPECT_EQ(edit.Description(), "Description");
}

TEST_F(RegisterPageTest, UnrecognisedFirmwareLeavesEverythingDisabled) {
  // Family code 0 reads nothing and disables every control; SetDefaults then neither changes the
  // values nor marks anything pending.
  Open(0);
  EXPECT_FALSE(page.SlotEnabled(0));
  EXPECT_FALSE(page.BitsEnabled());
  EXPECT_FALSE(page.RadiosEnabled());
  EXPECT_FALSE(page.DocumentCommandsEnabled());
  EXPECT_EQ(page.SliderMaximum(), 0);
  EXPECT_TRUE(fake->calls.empty());
  page.SetDefaults();
  EXPECT_EQ(page.Values(), RegisterValues{});
  EXPECT_FALSE(page.Pending());
  EXPECT_FALSE(edit.Enabled());
}

// ---- Editing ------------------------------------------------------------------------------

TEST_F(RegisterPageTest, ShortValueIsPaddedWhenTheEditLosesTheFocus) {
  Open(4);
  page.OnRegisterEditFocus(2);
  // Typed text goes into the value at once but is shown as typed; padding to two digits waits for
  // focus loss, which also clears the focused index.
  page.OnRegisterEditChanged(2, "5");
  EXPECT_EQ(page.Values().registers[0][2], 0x05);
  EXPECT_EQ(page.SlotText(2), "5");
  page.OnRegisterEditFocusLost(2);
  EXPECT_EQ(page.SlotText(2), "05");
  EXPECT_EQ(page.FocusedIndex(), -1);

  // An emptied protocol edit becomes 00 and a one-digit operation mode 07.
  page.OnProtocolEditChanged("");
  page.OnProtocolEditFocusLost();
  EXPECT_EQ(page.ProtocolText(), "00");
  page.OnOperationModeEditChanged("7");
  page.OnOperationModeEditFocusLost();
  EXPECT_EQ(page.OperationModeText(), "07");
}

TEST_F(RegisterPageTest, EditsKeepOnlyTwoHexDigits) {
  Open(4);
  // Non-hex characters are dropped and only the first two digits kept: x1f9 gives 1F.
  page.OnRegisterEditChanged(0, "x1f9");
  EXPECT_EQ(page.SlotText(0), "1F");
  EXPECT_EQ(page.Values().registers[0][0], 0x1F);
}

TEST_F(RegisterPageTest, EditEnablesApplyOnlyWhileThePageIsShown) {
  Open(4);
  EXPECT_FALSE(page.ApplyEnabled());
  // The pending mark is set even while hidden, but Apply turns on only once the page is shown.
  page.OnPageShown(false);
  page.OnRegisterEditChanged(0, "02");
  EXPECT_TRUE(page.Pending());
  EXPECT_FALSE(page.ApplyEnabled());
  page.OnPageShown(true);
  EXPECT_TRUE(page.ApplyEnabled());
}

TEST_F(RegisterPageTest, ReopeningClearsPendingChanges) {
  Open(4);
  page.OnRegisterEditChanged(0, "02");
  Open(4);
  EXPECT_FALSE(page.Pending());
  EXPECT_FALSE(page.ApplyEnabled());
}

TEST_F(RegisterPageTest, TabChangeKeepsPendingChanges) {
  Open(4);
  // Tab 1 slot 0 is AFI on family 4; a tab change alone enables nothing, and the edit made there
  // survives switching back and forth.
  page.OnRegisterTabChanged(1);
  EXPECT_FALSE(page.ApplyEnabled());
  EXPECT_EQ(page.SlotLabel(0), "AFI");
  page.OnRegisterEditChanged(0, "07");
  page.OnRegisterTabChanged(0);
  EXPECT_TRUE(page.ApplyEnabled());
  page.OnRegisterTabChanged(1);
  EXPECT_EQ(page.SlotText(0), "07");
}

TEST_F(RegisterPageTest, BaudSliderRangeDependsOnTheFamily) {
  // Family 3 stops at position 3 and family 4 at 6; a move to 9 clamps to 6, 460800 Baud.
  Open(3);
  EXPECT_EQ(page.SliderMaximum(), 3);
  Open(4);
  EXPECT_EQ(page.SliderMaximum(), 6);
  page.OnSliderMoved(9);
  EXPECT_EQ(page.SliderPosition(), 6);
  EXPECT_EQ(page.BaudText(), "460800 Baud");
}

TEST_F(RegisterPageTest, SliderWritesTheBaudRegisterAndDecidesTheHighBaudQuestion) {
  Open(4);
  // The slider position goes into the Baud Rate register, tab 0 slot 1; 230400 asks the high baud
  // question, 115200 does not.
  page.OnSliderMoved(5);
  EXPECT_EQ(page.Baud(), 230400);
  EXPECT_EQ(page.BaudText(), "230400 Baud");
  EXPECT_EQ(page.Values().registers[0][1], 0x05);
  EXPECT_EQ(page.SlotText(1), "05");
  EXPECT_TRUE(page.ApplyEnabled());
  EXPECT_TRUE(page.AsksHighBaudQuestion());
  page.OnSliderMoved(4);
  EXPECT_EQ(page.Baud(), 115200);
  EXPECT_FALSE(page.AsksHighBaudQuestion());

  // On tab 1 the slider still writes tab 0 slot 1, while slot 1 on screen shows tab 1's own
  // register.
  page.OnRegisterTabChanged(1);
  page.OnSliderMoved(2);
  EXPECT_EQ(page.Values().registers[0][1], 0x02);
  EXPECT_EQ(page.SlotText(1), "05") << "the Reg. 2 edit in slot 2 is not touched";
}

TEST_F(RegisterPageTest, BaudRegisterBeyondTheFamilyLimitShowsAs9600) {
  eeprom = FactoryEeprom(3);
  // 04 is past family 3's slider maximum of 3, so the slider sits at 0 and shows 9600 while the
  // slot keeps 04; typing 03 moves it to 3, 57600.
  eeprom[0x0C] = 0x04;
  Open(3);
  EXPECT_EQ(page.SliderPosition(), 0);
  EXPECT_EQ(page.BaudText(), "9600 Baud");
  EXPECT_EQ(page.SlotText(1), "04");
  page.OnRegisterEditChanged(1, "03");
  EXPECT_EQ(page.SliderPosition(), 3);
  EXPECT_EQ(page.Baud(), 57600);
}

TEST_F(RegisterPageTest, SliderDoesNothingWhileClosed) {
  Open(4);
  Close();
  // While closed the slider writes nothing, marks nothing pending and keeps the 9600 text.
  page.OnSliderMoved(3);
  EXPECT_EQ(page.Values().registers[0][1], 0);
  EXPECT_EQ(page.BaudText(), "9600 Baud");
  EXPECT_FALSE(page.Pending());
}

TEST_F(RegisterPageTest, ProtocolRadiosSetBitOneOfProt1) {
  Open(4);
  EXPECT_FALSE(page.BinaryChecked());
  // Binary sets bit 1 of Prot. 1 (41 to 43) and ASCII clears it; the radios act on Prot. 1 even
  // while Prot. 2 is shown, whose edit keeps 00.
  page.OnProtocolRadio(true);
  EXPECT_EQ(page.Values().protocol[0], 0x43);
  EXPECT_EQ(page.ProtocolText(), "43");
  EXPECT_TRUE(page.BitChecked(1));
  EXPECT_TRUE(page.ApplyEnabled());

  page.OnProtocolTabChanged(1);
  page.OnProtocolRadio(false);
  EXPECT_EQ(page.Values().protocol[0], 0x41);
  EXPECT_FALSE(page.BinaryChecked());
  EXPECT_EQ(page.ProtocolText(), "00") << "the Prot. 2 edit stays";
}

TEST_F(RegisterPageTest, CheckBoxesAndProtocolEditFollowEachOther) {
  Open(4);
  // Factory Prot. 1 is 41, so bits 0 and 6 start checked; bit 1 gives 43, clearing bit 0 gives 42.
  // Typed 8c is upper-cased and sets bits 2, 3 and 7, and Binary follows bit 1, now clear.
  EXPECT_TRUE(page.BitChecked(0));
  EXPECT_TRUE(page.BitChecked(6));
  page.OnBitClicked(1, true);
  EXPECT_EQ(page.ProtocolText(), "43");
  EXPECT_TRUE(page.BinaryChecked());
  page.OnBitClicked(0, false);
  EXPECT_EQ(page.Values().protocol[0], 0x42);

  page.OnProtocolEditChanged("8c");
  EXPECT_EQ(page.ProtocolText(), "8C");
  const bool expected[] = {false, false, true, true, false, false, false, true};
  for (int bit = 0; bit < kProtocolBits; ++bit) EXPECT_EQ(page.BitChecked(bit), expected[bit]) << bit;
  EXPECT_FALSE(page.BinaryChecked());
}

TEST_F(RegisterPageTest, CardTypeListSetsAndShowsOperationModeBits) {
  Open(4);
  ASSERT_EQ(page.CardTypes().size(), 3u);
  for (const auto& item : page.CardTypes()) EXPECT_TRUE(item.selected) << item.label;
  // Deselecting the first item turns FF into F9 while the other items' bits stay; typing 06
  // deselects the first item and selects the other two.
  page.OnCardTypeSelectionChanged({true, false, false}, 1);
  EXPECT_EQ(page.Values().operationMode[0], 0xF9) << "bits of other card types stay";
  EXPECT_EQ(page.OperationModeText(), "F9");
  page.OnOperationModeEditChanged("06");
  EXPECT_FALSE(page.CardTypes()[0].selected);
  EXPECT_TRUE(page.CardTypes()[1].selected);
  EXPECT_TRUE(page.CardTypes()[2].selected);
}

TEST_F(RegisterPageTest, MifareZeroFifteenListIsASingleChoiceInProt1) {
  // On family 2 the list is a single choice kept in Prot. 1: 41 selects the first item, the third
  // writes 21 and the second 01. A byte matching no item (61) selects none, and an index outside
  // the list changes nothing.
  Open(2);
  ASSERT_EQ(page.CardTypes().size(), 3u);
  EXPECT_FALSE(page.OperationModeEnabled());
  EXPECT_TRUE(page.CardTypes()[0].selected);  // "all": 41h
  page.OnCardTypeSelectionChanged({false, false, true}, 2);
  EXPECT_EQ(page.Values().protocol[0], 0x21);
  EXPECT_EQ(page.ProtocolText(), "21");
  EXPECT_FALSE(page.CardTypes()[0].selected);
  EXPECT_TRUE(page.CardTypes()[2].selected);
  page.OnCardTypeSelectionChanged({false, true, false}, 1);
  EXPECT_EQ(page.Values().protocol[0], 0x01);
  EXPECT_TRUE(page.CardTypes()[1].selected);
  page.OnProtocolEditChanged("61");
  for (const auto& item : page.CardTypes()) EXPECT_FALSE(item.selected) << item.label;
  page.OnCardTypeSelectionChanged({}, 7);
  EXPECT_EQ(page.Values().protocol[0], 0x61) << "a caret outside the list changes nothing";
}

// ---- Apply Settings -----------------------------------------------------------------------

class RegisterPageWrite : public RegisterPageTest,
                          public ::testing::WithParamInterface<RegisterFraming> {};

TEST_P(RegisterPageWrite, WritesEveryRegisterOfTheFamilyThenClearsThePendingMark) {
  const RegisterFraming framing = GetParam();
  Open(4, framing);
  page.OnRegisterEditChanged(0, "FE");
  page.OnProtocolRadio(true);
  // The family 4 factory bytes in read order, with the two edits: FE at 0A and 43 at 0B (Prot. 1).
  const std::vector<std::pair<int, int>> written = {
      {0x0A, 0xFE}, {0x0C, 0x00}, {0x0F, 0x0A}, {0x10, 0x00}, {0x11, 0x03},
      {0x12, 0x23}, {0x14, 0x0A}, {0x15, 0x25}, {0x16, 0x00}, {0x17, 0x05},
      {0x18, 0x50}, {0x19, 0x10}, {0x0B, 0x43}, {0x13, 0x00}, {0x0E, 0xFF}};
  std::vector<std::string> expected;
  // Serial framings resync before writing, PC/SC does not; each byte is written whether changed or
  // not, then Apply and pending clear.
  if (framing != RegisterFraming::Pcsc) expected.emplace_back("resync");
  const std::string name = framing == RegisterFraming::Pcsc ? "wp" : "write register";
  for (const auto& [address, value] : written) expected.push_back(Describe(framing, name, {address, value}));

  ASSERT_EQ(page.WriteCommands().size(), written.size());
  page.WriteRegisters(*fake);
  EXPECT_EQ(fake->calls, expected);
  EXPECT_EQ(fake->eeprom[0x0A], 0xFE);
  EXPECT_EQ(fake->eeprom[0x0B], 0x43);
  EXPECT_FALSE(page.ApplyEnabled());
  EXPECT_FALSE(page.Pending());
}

INSTANTIATE_TEST_SUITE_P(Framings, RegisterPageWrite,
                         ::testing::Values(RegisterFraming::AsciiText,
                                           RegisterFraming::BinaryCounted, RegisterFraming::Pcsc));

TEST_F(RegisterPageTest, WriteWhileClosedSendsNothing) {
  Open(4);
  Close();
  // Closed means no connection, so nothing reaches the still-living fake.
  page.WriteRegisters(*fake);
  EXPECT_TRUE(fake->calls.empty());
}

// ---- Set Factory Defaults -----------------------------------------------------------------

TEST_F(RegisterPageTest, DefaultsOfASerialReader) {
  // Only Station ID is set, to 07; the fake answers 00 for every other read, so the defaults below
  // cannot come from the reader.
  eeprom = {{0x0A, 0x07}};
  Open(4);
  page.SetDefaults();
  const RegisterValues& values = page.Values();
  EXPECT_EQ(values.registers[0], (std::array<std::uint8_t, 8>{0x01, 0x00, 0x0A, 0x00, 0x03, 0x23, 0x0A, 0x25}));
  EXPECT_EQ(values.registers[1], (std::array<std::uint8_t, 8>{0x00, 0x05, 0x50, 0x10, 0, 0, 0, 0}));
  EXPECT_EQ(values.protocol, (std::array<std::uint8_t, 4>{0x41, 0x00, 0x00, 0x00}));
  EXPECT_EQ(values.operationMode, (std::array<std::uint8_t, 2>{0xFF, 0x00}));
  EXPECT_EQ(page.SlotText(0), "01");
  EXPECT_TRUE(page.ApplyEnabled());
  EXPECT_TRUE(fake->calls.empty()) << "defaults are written only by Apply Settings";
}

// Behind PC/SC, families 10 and 4 default to baud 06 and Prot. 1 4A, family 10 also Prot. 3 80;
// serial readers and families 6 and 11 keep 00 and 41. The map is cleared per row so each family
// gets its own factory EEPROM.
TEST_F(RegisterPageTest, DefaultsDifferBehindPcsc) {
  const struct {
    int family;
    RegisterFraming framing;
    int baud;
    int prot1;
    int prot3;
  } rows[] = {
      {10, RegisterFraming::Pcsc, 0x06, 0x4A, 0x80},
      {10, RegisterFraming::AsciiText, 0x00, 0x41, 0x00},
      {4, RegisterFraming::Pcsc, 0x06, 0x4A, 0x00},
      {6, RegisterFraming::Pcsc, 0x00, 0x41, 0x00},
      {11, RegisterFraming::Pcsc, 0x00, 0x41, 0x00},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE("family " + std::to_string(row.family));
    eeprom.clear();
    Open(row.family, row.framing);
    page.SetDefaults();
    EXPECT_EQ(page.Values().registers[0][1], row.baud);
    EXPECT_EQ(page.Values().protocol[0], row.prot1);
    EXPECT_EQ(page.Values().protocol[2], row.prot3);
  }
  // A USB reader set to its 460800 default asks before applying.
  eeprom.clear();
  Open(10, RegisterFraming::Pcsc);
  page.SetDefaults();
  EXPECT_EQ(page.Baud(), 460800);
  EXPECT_TRUE(page.AsksHighBaudQuestion());
}

// ---- Set Register / Flag immediately ------------------------------------------------------

TEST_F(RegisterPageTest, ImmediateSetNeedsAFocusedItemWithAnImmediateId) {
  Open(4);
  // Station ID has no immediate id. Timeout Value has one, and sends og with id 00 and its value
  // 0A after a resync. Bit 0 has none, bit 2 has one, and hiding the page refuses any.
  page.OnRegisterEditFocus(0);
  EXPECT_FALSE(page.CanSetImmediately()) << "Station ID";
  EXPECT_FALSE(page.SetImmediately(*fake));
  EXPECT_TRUE(fake->calls.empty());

  page.OnRegisterEditFocusLost(0);
  page.OnRegisterEditFocus(2);
  EXPECT_TRUE(page.CanSetImmediately()) << "Timeout Value";
  EXPECT_TRUE(page.SetImmediately(*fake));
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"resync", "send og 000A"}));

  page.OnRegisterEditFocusLost(2);
  EXPECT_FALSE(page.CanSetImmediately()) << "nothing focused";
  page.OnBitFocus(0);
  EXPECT_FALSE(page.CanSetImmediately()) << "Auto Start";
  page.OnBitFocus(2);
  EXPECT_TRUE(page.CanSetImmediately()) << "Korvatin";
  page.OnPageShown(false);
  EXPECT_FALSE(page.CanSetImmediately()) << "page not shown";
}

TEST_F(RegisterPageTest, ImmediateSetIsSerialOnly) {
  // A PC/SC reader gets no immediate command, even for Timeout Value.
  Open(4, RegisterFraming::Pcsc);
  page.OnRegisterEditFocus(2);
  EXPECT_FALSE(page.CanSetImmediately());
  EXPECT_FALSE(page.SetImmediately(*fake));
  EXPECT_TRUE(fake->calls.empty());
}

TEST_F(RegisterPageTest, ImmediateRegisterInBinaryFraming) {
  Open(6, RegisterFraming::BinaryCounted);
  page.OnRegisterTabChanged(2);
  page.OnRegisterEditFocus(1);
  // On family 6, tab 2 slot 1 sends immediate id 0E with its value 20 as counted bytes.
  EXPECT_TRUE(page.SetImmediately(*fake));
  EXPECT_EQ(fake->calls, (std::vector<std::string>{"resync", "send og [0E 20]"}));
}

TEST_F(RegisterPageTest, ImmediateFlagSendsTheBitOrTheTwoBitField) {
  Open(4);
  // of carries the flag id and a value: a single bit sends 00 or 01. Bits 4 and 5 of Prot. 2 form
  // one field sent as 0 to 3 whichever is focused: 10 gives 01, 20 gives 02, 30 gives 03, CF gives
  // 00.
  const struct {
    int tab;
    const char* byte;
    int bit;
    const char* sent;
  } rows[] = {
      {0, "45", 2, "send of 0001"},  // Korvatin set
      {0, "41", 2, "send of 0000"},  // Korvatin clear
      {0, "C1", 7, "send of 0501"},  // Extend ID
      {1, "09", 3, "send of 0701"},  // Noisy Environment
      {1, "10", 4, "send of 0801"},  // recovery multiplier: bits 4 and 5 together
      {1, "20", 4, "send of 0802"},
      {1, "30", 5, "send of 0803"},
      {1, "CF", 5, "send of 0800"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string("byte ") + row.byte + " bit " + std::to_string(row.bit));
    page.OnProtocolTabChanged(row.tab);
    page.OnProtocolEditChanged(row.byte);
    page.OnBitFocus(row.bit);
    // Cleared after the edits, so only the immediate set is compared.
    fake->calls.clear();
    EXPECT_TRUE(page.SetImmediately(*fake));
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"resync", row.sent}));
    page.OnBitFocusLost(row.bit);
  }
}

// ---- Settings section ---------------------------------------------------------------------

TEST_F(RegisterPageTest, SettingsRoundTripRestoresEveryByteWithoutTouchingTheReader) {
  // Each factory byte becomes address + 40h; Register_2_0 holding 5F thus places Page Count at 1F.
  for (auto& [address, value] : eeprom = FactoryEeprom(6)) value = static_cast<std::uint8_t>(address + 0x40);
  Open(6);
  const RegisterValues read = page.Values();
  const std::vector<SettingsPair> saved = page.StoreSettings();
  ASSERT_EQ(saved.size(), 30u);
  EXPECT_EQ(saved[16], SettingsPair("Register_2_0", "5F")) << "Page Count on Reg. 3";

  // A reopen drops the defaults again, so the second SetDefaults proves they differ from what was
  // read. The third is written to the fake, so the load below cannot match the reader by chance.
  page.SetDefaults();
  Open(6);  // clears the pending mark
  page.SetDefaults();
  ASSERT_NE(page.Values(), read);
  Open(6);
  page.OnRegisterTabChanged(2);
  page.SetDefaults();
  page.WriteRegisters(*fake);
  fake->calls.clear();

  // Loading restores every byte read, shows tab 2's 5F and marks it pending, yet sends nothing.
  page.LoadSettings(saved);
  EXPECT_EQ(page.Values(), read);
  EXPECT_EQ(page.SlotText(0), "5F");
  EXPECT_TRUE(page.ApplyEnabled());
  EXPECT_TRUE(fake->calls.empty());
}

TEST_F(RegisterPageTest, SettingsWithoutRegisterKeysChangeNothing) {
  Open(4);
  const std::vector<SettingsPair> foreign = {{"LoginKey", "01"}};
  // Keys unrelated to registers are ignored and leave no pending mark.
  page.LoadSettings(foreign);
  EXPECT_FALSE(page.Pending());
}

// ---- Edit Register window -----------------------------------------------------------------

TEST_F(RegisterPageTest, OpeningPointsTheEditRegisterWindowAtTheFirstRegister) {
  // Opening follows Station ID at 0A, factory 01, without marking anything pending.
  Open(4);
  EXPECT_TRUE(edit.Enabled());
  EXPECT_EQ(edit.Title(), "Station ID (0Ah)");
  EXPECT_EQ(edit.HexValueText(), "01");
  EXPECT_TRUE(edit.Description().ends_with(" Default value is 01h."));
  EXPECT_FALSE(page.Pending()) << "following a register is not an edit";
}

TEST_F(RegisterPageTest, EditRegisterSliderWritesIntoTheFocusedEdit) {
  Open(4);
  // The window writes through the page into the focused slot and marks it pending; typing in the
  // slot updates the window in turn (12 gives 18).
  page.OnRegisterEditFocus(0);
  edit.OnSliderMoved(254);
  EXPECT_EQ(page.SlotText(0), "FE");
  EXPECT_EQ(page.Values().registers[0][0], 0xFE);
  EXPECT_TRUE(page.ApplyEnabled());

  page.OnRegisterEditChanged(0, "12");
  EXPECT_EQ(edit.HexValueText(), "12");
  EXPECT_EQ(edit.DecimalText(), "18");
}

TEST_F(RegisterPageTest, EditRegisterShowsTheFocusedRegister) {
  Open(4);
  page.OnRegisterEditFocus(2);
  EXPECT_EQ(edit.Title(), "Timeout Value (0Fh)");
  EXPECT_TRUE(edit.Description().starts_with("The timeout value defines"));
  EXPECT_TRUE(edit.Description().ends_with(" Default value is 0Ah."));
  // Decimal 300 in the window clamps to FF in the slot.
  edit.OnDecimalChanged("300");
  EXPECT_EQ(page.SlotText(2), "FF");
}

TEST_F(RegisterPageTest, EditRegisterDefaultIsThePcscFactoryValueBehindPcsc) {
  // Behind PC/SC the Baud Rate default is 06: named in the description, written by Default, and
  // shown as 460800 on the slider.
  Open(4, RegisterFraming::Pcsc);
  page.OnRegisterEditFocus(1);
  EXPECT_TRUE(edit.Description().ends_with(" Default value is 06h."));
  edit.OnDefault();
  EXPECT_EQ(page.SlotText(1), "06");
  EXPECT_EQ(page.BaudText(), "460800 Baud");
}

TEST_F(RegisterPageTest, ModulationRegisterMovesThroughItsList) {
  // On family 6, tab 1 slot 5 is Modulation at 1D: the 59-position list with its value at 52, 40
  // corrected to 3F in window and slot, while slot 6, Threshold, is linear again.
  Open(6);
  page.OnRegisterTabChanged(1);
  page.OnRegisterEditFocus(5);
  ASSERT_EQ(edit.Title(), "Modulation (1Dh)");
  EXPECT_EQ(edit.RangeMaximum(), 59);
  EXPECT_EQ(edit.Position(), 52);
  edit.OnSliderMoved(0);
  EXPECT_EQ(page.SlotText(5), "3F");
  edit.OnSliderMoved(59);
  EXPECT_EQ(page.SlotText(5), "01");
  edit.OnHexChanged("40");
  EXPECT_EQ(edit.HexValueText(), "3F");
  EXPECT_EQ(page.SlotText(5), "3F");

  page.OnRegisterEditFocus(6);
  EXPECT_EQ(edit.RangeMaximum(), 255) << "Threshold is linear";
}

TEST_F(RegisterPageTest, ModulationIsLinearOnFamiliesWithoutTheList) {
  Open(4);
  EXPECT_EQ(edit.SpecialAddress(), -1);
}

TEST_F(RegisterPageTest, TabChangeRepointsTheEditRegisterWindowToALowerSlot) {
  // Family 7: focus on tab 0 slot 7 follows Reset Recovery Time; tab 1 has six registers, so the
  // window falls back to slot 5, Threshold (EB). Tab 2 has none and disables the window, yet tab 1
  // slot 4 is still the family's list register.
  Open(7);
  page.OnRegisterEditFocus(7);
  EXPECT_EQ(edit.Title(), "Reset Recovery Time (15h)");
  page.OnRegisterEditFocusLost(7);
  page.OnRegisterTabChanged(1);  // six registers: slot 8 falls back to slot 6
  EXPECT_EQ(edit.Title(), "Threshold (1Eh)");
  EXPECT_EQ(edit.HexValueText(), "EB");

  page.OnRegisterTabChanged(2);  // no registers at all
  EXPECT_FALSE(edit.Enabled());
  EXPECT_EQ(edit.Title(), "Register");

  page.OnRegisterTabChanged(1);
  page.OnRegisterEditFocus(4);
  EXPECT_TRUE(edit.Enabled());
  EXPECT_EQ(edit.Title(), "Modulation (1Dh)");
  EXPECT_EQ(edit.RangeMaximum(), 59) << "still the family's list register";
  EXPECT_FALSE(page.Pending());
}

TEST_F(RegisterPageTest, ChangeListenerHearsEditsMadeThroughTheEditRegisterWindow) {
  int changes = 0;
  // The listener fires for an edit made through the window (spin from 01 to 02) but not for
  // opening.
  page.SetChangeListener([&] { ++changes; });
  Open(4);
  EXPECT_EQ(changes, 0);
  page.OnRegisterEditFocus(0);
  edit.OnSpin(true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(page.SlotText(0), "02");
}

}  // namespace
}  // namespace tw
