// The Std. Operations page's logic against a simulated reader in both framings: the data each
// button hands over, the lock question, the register write with its own answer, field
// normalisation, enabling across families and PC/SC, and its settings section.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/common/CommandData.h"
#include "pages/operations/OperationsLogic.h"
#include "readerlib/ReaderApi.h"
#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using Call = testing::RecordingConnection::Call;
using Fields = std::vector<std::pair<std::string, std::string>>;

// One expected connection call: its kind ("send" or "transceive"), the command name, and the data
// both as ASCII text and as counted bytes whose first byte is the number of bytes after it.
struct ExpectedCall {
  std::string kind;
  std::string name;
  std::string ascii;
  std::vector<std::uint8_t> counted;
};

struct ActionCase {
  std::string label;
  Fields fields;
  std::string action;
  std::vector<ExpectedCall> calls;
};

// Login is preceded by a select with no data, which is empty in ASCII and a zero count in binary.
const ExpectedCall kSelect{"transceive", "select", "", {0}};

// Fields are set without being left, so no padding applies. Key "12345" stays five digits, and in
// binary only the whole pairs 12 34 go out while the odd digit is lost. "<CR>" becomes a carriage
// return, 0x0D. Send sets bit seven, so 7F gives FF and 05 gives 85.
const std::vector<ActionCase> kActionCases{
    {"LoginWithCarriageReturnKey", {{"Sector", "01"}, {"KeyType", "AA"}, {"Key", "<CR>"}}, "login",
     {kSelect, {"send", "login", "01AA\r", {3, 0x01, 0xAA, 0x0D}}}},
    {"LoginWithoutType", {{"Sector", "02"}, {"KeyType", ""}, {"Key", "A0A1A2A3A4A5"}}, "login",
     {kSelect, {"send", "login", "02A0A1A2A3A4A5", {7, 0x02, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}}}},
    {"LoginKeyOddDigitIgnored", {{"Sector", "03"}, {"KeyType", "BB"}, {"Key", "12345"}}, "login",
     {kSelect, {"send", "login", "03BB12345", {4, 0x03, 0xBB, 0x12, 0x34}}}},
    {"BlockRead", {{"Block", "05"}}, "block-read", {{"send", "read block", "05", {1, 0x05}}}},
    {"BlockWriteWholePairsOnly", {{"Block", "05"}, {"BlockData", "0011223"}}, "block-write",
     {{"send", "write block", "050011223", {4, 0x05, 0x00, 0x11, 0x22}}}},
    {"BlockWriteEmptyData", {{"Block", "06"}, {"BlockData", ""}}, "block-write",
     {{"send", "write block", "06", {1, 0x06}}}},
    {"BlockLockAnsweredYes", {{"Block", "05"}}, "block-lock", {{"send", "lock block", "05", {1, 0x05}}}},
    {"RegisterRead", {{"Register", "0A"}}, "register-read", {{"send", "read register", "0A", {1, 0x0A}}}},
    {"UserPortRead", {}, "userport-read", {{"send", "read userport", "", {0}}}},
    {"UserPortWriteChecked", {{"UserPort", "1"}}, "userport-write",
     {{"send", "write userport", "01", {1, 0x01}}}},
    {"UserPortWriteUnchecked", {{"UserPort", "0"}}, "userport-write",
     {{"send", "write userport", "00", {1, 0x00}}}},
    {"SendSetsBitSeven", {{"UserPortValue", "7F"}}, "userport-send",
     {{"send", "write userport", "FF", {1, 0xFF}}}},
    {"SendSmallValue", {{"UserPortValue", "05"}}, "userport-send",
     {{"send", "write userport", "85", {1, 0x85}}}},
};

class OperationsActions : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {};

TEST_P(OperationsActions, EachButtonHandsOverItsDataInTheFramingsShape) {
  const Framing framing = GetParam();
  // A Zwyn 2.2 firmware has every command of the page, "Send" included.
  Open("Zwyn 2.2", framing);
  for (const ActionCase& row : kActionCases) {
    SCOPED_TRACE(row.label);
    OperationsLogic page(context_);
    page.UpdateForReader();
    for (const auto& [key, value] : row.fields) ASSERT_TRUE(page.SetField(key, value));
    connection_.calls.clear();
    testing::FixedAnswers yes(true);
    // FixedAnswers(true) answers yes to any question, so block-lock goes through.
    EXPECT_EQ(page.Run(row.action, yes), ActionResult::kDone);
    std::vector<Call> expected;
    for (const ExpectedCall& call : row.calls) {
      // Data() builds the expected data for the current framing from both of its forms.
      expected.push_back({call.kind, call.name, Data(framing, call.ascii, call.counted)});
    }
    EXPECT_EQ(connection_.calls, expected);
  }
}

TEST_P(OperationsActions, UserPortReachesTheReader) {
  Open("Zwyn 2.2", GetParam());
  OperationsLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  page.SetField("UserPortValue", "7F");
  page.Run("userport-send", yes);
  // The check goes through Eventually rather than happening at once, because the model's user port
  // may change only after Run returns; 7F with bit seven set reads as FF.
  EXPECT_TRUE(Eventually([&] { return model().userPort() == 0xFF; }));
  page.SetField("UserPort", "1");
  page.Run("userport-write", yes);
  EXPECT_TRUE(Eventually([&] { return model().userPort() == 0x01; }));
}

TEST_P(OperationsActions, LockAnsweredNoSendsNothing) {
  Open("Zwyn 2.2", GetParam());
  OperationsLogic page(context_);
  page.UpdateForReader();
  page.SetField("Block", "07");
  connection_.calls.clear();
  // FixedAnswers(false) answers no, so the page asks once, returns kDeclined and sends nothing.
  testing::FixedAnswers no(false);
  EXPECT_EQ(page.Run("block-lock", no), ActionResult::kDeclined);
  EXPECT_TRUE(connection_.calls.empty());
  ASSERT_EQ(no.asked.size(), 1u);
  EXPECT_EQ(no.asked[0], "Do you really want to lock the block 07 permanently?");
}

TEST_P(OperationsActions, RegisterWriteReadsAndLogsItsOwnAnswerWithTheTerminalPaused) {
  const Framing framing = GetParam();
  Open("Zwyn 2.2", framing);
  OperationsLogic page(context_);
  page.UpdateForReader();
  page.SetField("Register", "0C");
  page.SetField("RegisterData", "5A");
  connection_.calls.clear();
  connection_.receiveModes.clear();
  testing::FixedAnswers yes(true);
  // The register write reads its own answer: the receive mode goes to normal for the read and then
  // back to collect, and the Terminal's tick is stopped once and restarted.
  EXPECT_EQ(page.Run("register-write", yes), ActionResult::kDone);

  EXPECT_EQ(connection_.calls,
            (std::vector<Call>{{"send", "write register", Data(framing, "0C5A", {2, 0x0C, 0x5A})}}));
  // The simulated reader's EEPROM byte 0x0C now holds 0x5A.
  EXPECT_EQ(model().eeprom(0x0C), std::optional<std::uint8_t>(0x5A));
  // Read in normal mode, then the Terminal's collect mode and tick are back.
  EXPECT_EQ(connection_.receiveModes, (std::vector<std::uint8_t>{kReceiveNormal, kReceiveCollect}));
  EXPECT_EQ(context_.tickStops, 1);
  EXPECT_FALSE(context_.TickStopped());
  EXPECT_EQ(context_.registerWrites, 1);
  // The reader's answer in black: text in ASCII framing, the bytes after the count otherwise.
  ASSERT_FALSE(context_.log.entries.empty());
  const auto& logged = context_.log.entries.back();
  EXPECT_EQ(logged.colour, kLogBlack);
  if (framing == Framing::kAscii) {
    EXPECT_FALSE(logged.text.empty());
  } else {
    EXPECT_FALSE(logged.bytes.empty());
  }
}

TEST_P(OperationsActions, AReaderThatVanishesGivesNoHangAndARegisterWriteSaysItGotNoAnswer) {
  Open("Zwyn 2.2", GetParam());
  OperationsLogic page(context_);
  page.UpdateForReader();
  // Dropping the simulator leaves the connection without a reader, and each action must still
  // return kDone without hanging.
  simulator_.reset();  // the cable is pulled
  testing::FixedAnswers yes(true);
  for (const ActionSpec& action : page.Actions()) {
    SCOPED_TRACE(action.name);
    context_.log.entries.clear();
    EXPECT_EQ(page.Run(action.name, yes), ActionResult::kDone);
  }
  // The last action run was not the register write; run it once more and look at its log.
  context_.log.entries.clear();
  // With no reader, the register write's own read gets nothing, so it logs kNoRegisterAnswer in
  // red, and the tick must be running again afterwards.
  page.Run("register-write", yes);
  ASSERT_EQ(context_.log.entries.size(), 1u);
  EXPECT_EQ(context_.log.entries[0].colour, kLogRed);
  EXPECT_EQ(context_.log.entries[0].text, OperationsLogic::kNoRegisterAnswer);
  EXPECT_FALSE(context_.TickStopped());
}

INSTANTIATE_TEST_SUITE_P(BothFramings, OperationsActions,
                         ::testing::Values(Framing::kAscii, Framing::kBinary), testing::FramingName);

// ---- normalisation on leaving a field --------------------------------------------------------

struct LeaveCase {
  std::string key;
  std::string typed;
  std::string left;
};

// Sector and KeyType pad one digit to two but stay empty when emptied. Key pads short entries to
// twelve digits, while eight or sixteen digits and "<CR>" stay as typed. Block and RegisterData
// become "00" when empty. BlockData and UserPortValue are never padded.
TEST(OperationsFields, LeavingAFieldPadsItAsItsRuleSays) {
  const std::vector<LeaveCase> cases{
      {"Sector", "1", "01"},         {"Sector", "", ""},
      {"KeyType", "A", "0A"},        {"KeyType", "", ""},
      {"Key", "A0A1A2A3", "A0A1A2A3"},  // 8 characters stay
      {"Key", "12345", "000000012345"}, {"Key", "<CR>", "<CR>"},
      {"Key", "", ""},               {"Key", "1234567890ABCDEF", "1234567890ABCDEF"},
      {"Block", "", "00"},           {"Block", "5", "05"},
      {"Register", "A", "0A"},       {"RegisterData", "", "00"},
      {"BlockData", "5", "5"},       {"UserPortValue", "5", "5"},
  };
  // A closed FakeConnection is used, since field handling needs no reader.
  testing::FakeConnection closed;
  closed.open = false;
  testing::FakePageContext context(closed);
  for (const LeaveCase& row : cases) {
    SCOPED_TRACE(row.key + " '" + row.typed + "'");
    OperationsLogic page(context);
    ASSERT_TRUE(page.SetField(row.key, row.typed));
    // LeaveField reports whether it changed the text, so it is true exactly for the rows whose
    // left text differs from the typed one.
    EXPECT_EQ(page.LeaveField(row.key), row.typed != row.left);
    EXPECT_EQ(page.Field(row.key), row.left);
  }
}

TEST(OperationsFields, DefaultsAndKeyOrder) {
  testing::FakeConnection closed;
  closed.open = false;
  testing::FakePageContext context(closed);
  OperationsLogic page(context);
  // Fields changed before SetDefaults must come back to their defaults.
  page.SetField("Sector", "0F");
  page.SetField("UserPort", "1");
  page.SetDefaults();
  const std::vector<std::pair<std::string, std::string>> defaults{
      {"Sector", "01"},   {"KeyType", "AA"},      {"Key", "5D2E91C7A03F"}, {"Block", "00"},
      {"BlockData", ""},  {"Register", "00"},     {"RegisterData", "00"},  {"UserPort", "0"},
      {"UserPortValue", "00"}};
  std::vector<std::pair<std::string, std::string>> shown;
  // Keys() gives the fields in their settings order, and the expected list follows that order.
  for (std::string_view key : page.Keys()) shown.emplace_back(key, page.Field(key));
  EXPECT_EQ(shown, defaults);
  // KeyType offers AA and BB, and Key offers three entries.
  EXPECT_EQ(std::vector<std::string_view>(page.Items("KeyType").begin(), page.Items("KeyType").end()),
            (std::vector<std::string_view>{"AA", "BB"}));
  EXPECT_EQ(page.Items("Key").size(), 3u);
}

// ---- settings ----------------------------------------------------------------------------------

TEST(OperationsSettings, SectionRoundTripsWithItsKeyOrderAndEmptyLine) {
  testing::FakeConnection closed;
  closed.open = false;
  testing::FakePageContext context(closed);
  OperationsLogic page(context);
  page.SetField("Key", "<CR>");
  page.SetField("BlockData", "00112233");
  page.SetField("UserPort", "1");
  page.SetField("UserPortValue", "7F");
  SettingsWriter out;
  page.StoreSection(out);
  // The expected text holds a blank line between UserPort and UserPortValue, and loading it back
  // must still restore every field.
  EXPECT_EQ(out.Content(),
            "Sector = 01\r\nKeyType = AA\r\nKey = <CR>\r\nBlock = 00\r\nBlockData = 00112233\r\n"
            "Register = 00\r\nRegisterData = 00\r\nUserPort = 1\r\n\r\nUserPortValue = 7F\r\n");

  OperationsLogic loaded(context);
  // A second page loaded from the stored text must match the first one field by field.
  loaded.LoadSection(SettingsSection::Parse(out.Content()));
  for (std::string_view key : page.Keys()) EXPECT_EQ(loaded.Field(key), page.Field(key)) << key;
}

TEST(OperationsSettings, LoadingKeepsMissingKeysAndReadsTheCheckAsDecimal) {
  testing::FakeConnection closed;
  closed.open = false;
  testing::FakePageContext context(closed);
  OperationsLogic page(context);
  page.SetField("Block", "3C");
  // "userport" in lower case still sets UserPort, and its value is read as a decimal number, so 2
  // gives checked ("1"). Unknown is ignored, and Block, absent from the text, keeps 3C.
  page.LoadSection(SettingsSection::Parse("userport = 2\r\nSector = 0E\r\nUnknown = 12\r\n"));
  EXPECT_EQ(page.Field("UserPort"), "1");
  EXPECT_EQ(page.Field("Sector"), "0E");
  EXPECT_EQ(page.Field("Block"), "3C");
  // A value that is not a number unchecks the box.
  page.LoadSection(SettingsSection::Parse("UserPort = x\r\n"));
  EXPECT_EQ(page.Field("UserPort"), "0");
}

// ---- enabling ----------------------------------------------------------------------------------

struct EnablingCase {
  std::string version;
  bool send;   // "Send" enabled
  bool login;  // "login" spelled by the family
  bool lock;   // "lock block" spelled by the family
};

class OperationsEnabling : public PageOnSimulator {};

TEST_F(OperationsEnabling, SendFollowsTheFamilyAndEveryButtonItsCommand) {
  // Send is enabled for Zwyn 2.2 and 2.3 and for both Plenivox versions. Mifare 1.0 has no "lock
  // block" and ISO 0.9v has no "login".
  const std::vector<EnablingCase> cases{
      {"Zwyn 2.0", false, true, true},     {"Zwyn 2.1", false, true, true},
      {"Zwyn 2.2", true, true, true},      {"Zwyn 2.3", true, true, true},
      {"Plenivox 1.0", true, true, true},  {"Plenivox 1.1", true, true, true},
      {"Mifare 1.0", false, true, false},  {"ISO 0.9v", false, false, true},
  };
  for (const EnablingCase& row : cases) {
    SCOPED_TRACE(row.version);
    Open(row.version);
    OperationsLogic page(context_);
    page.UpdateForReader();
    EXPECT_EQ(page.IsEnabled("userport-send"), row.send) << page.DisabledReason("userport-send");
    EXPECT_EQ(page.IsEnabled("login"), row.login);
    EXPECT_EQ(page.IsEnabled("block-lock"), row.lock);
    if (!row.login) {
      // The reason quotes the name of the missing command.
      EXPECT_NE(page.DisabledReason("login").find("\"login\""), std::string::npos);
    }
    // The UserPort check box follows the enabling of the userport-read button.
    EXPECT_EQ(page.FieldEnabled("UserPort"), page.IsEnabled("userport-read"));
    testing::FixedAnswers yes(true);
    if (!row.send) {
      connection_.calls.clear();
      // A disabled action is refused with kDisabled before anything reaches the connection.
      EXPECT_EQ(page.Run("userport-send", yes), ActionResult::kDisabled);
      EXPECT_TRUE(connection_.calls.empty());
    }
    // TearDown is called by hand so that the next row opens a fresh reader.
    TearDown();
  }
}

TEST(OperationsEnablingWithoutSerial, PcscAndClosedDisableEverything) {
  testing::FakeConnection pcsc;
  pcsc.deviceType = kDeviceMakerPcsc;
  testing::FakeConnection closed;
  closed.open = false;
  // Both a PC/SC device and a closed serial connection must disable every action, each with a
  // reason, and must refuse a Run without any connection call.
  for (testing::FakeConnection* connection : {&pcsc, &closed}) {
    testing::FakePageContext context(*connection);
    OperationsLogic page(context);
    page.UpdateForReader();
    for (const ActionSpec& action : page.Actions()) {
      EXPECT_FALSE(page.IsEnabled(action.name)) << action.name;
      EXPECT_FALSE(page.DisabledReason(action.name).empty());
    }
    EXPECT_FALSE(page.FieldEnabled("UserPort"));
    testing::FixedAnswers yes(true);
    EXPECT_EQ(page.Run("login", yes), ActionResult::kDisabled);
    EXPECT_TRUE(connection->calls.empty());
  }
  testing::FakePageContext context(pcsc);
  OperationsLogic page(context);
  page.UpdateForReader();
  // For PC/SC, the reason names PC/SC.
  EXPECT_NE(page.DisabledReason("login").find("PC/SC"), std::string::npos);
}

// ---- data that does not fit one command ---------------------------------------------------------

TEST_F(OperationsEnabling, OverlongBlockDataIsRefusedNotCut) {
  for (const Framing framing : {Framing::kAscii, Framing::kBinary}) {
    Open("Zwyn 2.2", framing);
    OperationsLogic page(context_);
    page.UpdateForReader();
    // 600 characters in ASCII framing and 520 in binary framing are too long for one command, so
    // the data must be refused as a whole rather than cut to fit.
    page.SetField("BlockData", std::string(framing == Framing::kAscii ? 600 : 520, 'A'));
    connection_.calls.clear();
    context_.log.entries.clear();
    testing::FixedAnswers yes(true);
    page.Run("block-write", yes);
    EXPECT_TRUE(connection_.calls.empty());
    ASSERT_EQ(context_.log.entries.size(), 1u);
    EXPECT_EQ(context_.log.entries[0].colour, kLogRed);
    // The single log line is red and holds kCommandDataTooLong.
    EXPECT_EQ(context_.log.entries[0].text, kCommandDataTooLong);
    TearDown();
  }
}

}  // namespace
}  // namespace tw
