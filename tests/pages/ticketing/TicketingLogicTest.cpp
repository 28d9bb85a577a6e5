// The Ticketing page's logic against a simulated reader in both framings: the value-block
// data, padding only while a reader is open, enabling and its settings section.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/ticketing/TicketingLogic.h"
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

// One button's row: the fields to type, the action to run, and the command name and payload
// expected in each framing. counted is the binary payload, a count byte followed by that many
// bytes, e.g. {5, 0x05, 0x00, 0x00, 0x00, 0xFF} for block 05 with value 000000FF.
struct ActionCase {
  std::string label;
  Fields fields;
  std::string action;
  std::string name;
  std::string ascii;
  std::vector<std::uint8_t> counted;
};

// The odd-digit row shows hex is taken in pairs: "123" after block 05 gives ASCII "05123", but the
// binary form holds only 05 12 with count 2, and the lone 3 is dropped.
const std::vector<ActionCase> kActionCases{
    {"Read", {{"Block", "05"}}, "read", "read vblock", "05", {1, 0x05}},
    {"Write", {{"Block", "05"}, {"ValueBlockData", "000000FF"}}, "write", "write vblock", "05000000FF",
     {5, 0x05, 0x00, 0x00, 0x00, 0xFF}},
    {"WriteOddValueDigitIgnored", {{"Block", "05"}, {"ValueBlockData", "123"}}, "write", "write vblock",
     "05123", {2, 0x05, 0x12}},
    {"Increment", {{"Block", "09"}, {"Value", "00000010"}}, "increment", "inc vblock", "0900000010",
     {5, 0x09, 0x00, 0x00, 0x00, 0x10}},
    {"Decrement", {{"Block", "09"}, {"Value", "00000001"}}, "decrement", "dec vblock", "0900000001",
     {5, 0x09, 0x00, 0x00, 0x00, 0x01}},
    {"Copy", {{"Block", "04"}, {"Destination", "06"}}, "copy", "copy vblock", "0406", {2, 0x04, 0x06}},
};

// Parameterised on the framing, so every test below runs once with ASCII frames and once with
// binary frames.
class TicketingActions : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {};

TEST_P(TicketingActions, EachButtonHandsOverItsDataInTheFramingsShape) {
  const Framing framing = GetParam();
  Open("Zwyn 2.2", framing);
  for (const ActionCase& row : kActionCases) {
    SCOPED_TRACE(row.label);
    // A fresh page per row keeps one row's typed fields out of the next row.
    TicketingLogic page(context_);
    page.UpdateForReader();
    for (const auto& [key, value] : row.fields) ASSERT_TRUE(page.SetField(key, value));
    // Calls are cleared after the fields are set, so only the action's own exchange is compared.
    connection_.calls.clear();
    testing::FixedAnswers yes(true);
    // Each action must finish and record exactly one send, with the row's command name and
    // payload.
    EXPECT_EQ(page.Run(row.action, yes), ActionResult::kDone);
    EXPECT_EQ(connection_.calls,
              (std::vector<Call>{{"send", row.name, Data(framing, row.ascii, row.counted)}}));
  }
}

// Login first transceives a select, with an empty ASCII payload and a zero count in binary, then
// sends sector, key type and key. The <CR> key becomes one 0x0D byte, so "01BB\r" counts 3 bytes
// with the default sector 01.
TEST_P(TicketingActions, LoginIsTheSharedMifareLogin) {
  const Framing framing = GetParam();
  Open("Zwyn 2.2", framing);
  TicketingLogic page(context_);
  page.UpdateForReader();
  page.SetField("KeyType", "BB");
  page.SetField("Key", "<CR>");
  connection_.calls.clear();
  testing::FixedAnswers yes(true);
  page.Run("login", yes);
  EXPECT_EQ(connection_.calls,
            (std::vector<Call>{{"transceive", "select", Data(framing, "", {0})},
                               {"send", "login", Data(framing, "01BB\r", {3, 0x01, 0xBB, 0x0D})}}));
}

// A MIFARE value block: the value, its inverse and the value again (least significant byte
// first), then the address byte, its inverse, the address and its inverse.
sim::Card::Block ValueBlock(std::uint32_t value, std::uint8_t address) {
  // Worked for ValueBlock(0xFF, 0x05): bytes 0..3 are FF 00 00 00, bytes 4..7 are 00 FF FF FF,
  // bytes 8..11 repeat FF 00 00 00, and bytes 12..15 are 05 FA 05 FA.
  sim::Card::Block block{};
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    block[i] = byte;
    block[4 + i] = static_cast<std::uint8_t>(~byte);
    block[8 + i] = byte;
  }
  block[12] = address;
  block[13] = static_cast<std::uint8_t>(~address);
  block[14] = address;
  block[15] = static_cast<std::uint8_t>(~address);
  return block;
}

TEST_P(TicketingActions, ValueOperationsChangeTheCardsMemory) {
  Open("Zwyn 2.2", GetParam());
  TicketingLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  // The page's default key is the simulated card's transport key; sector 01 holds blocks 4..7.
  page.Run("login", yes);
  // Only a non-empty answer is required here; the memory checks below depend on this login.
  EXPECT_FALSE(CollectAnswer().empty());

  struct Step {
    std::vector<std::pair<std::string, std::string>> fields;
    std::string action;
    std::size_t block;
    sim::Card::Block expected;
  };
  // Fields persist on the page between steps, so Block stays 05 after the write. Increment adds
  // 0x10 to 0xFF, giving 0x10F. Decrement takes 1, giving 0x10E. Copy then moves 0x10E from block
  // 5 to block 6.
  const std::vector<Step> steps{
      {{{"Block", "05"}, {"ValueBlockData", "000000FF"}}, "write", 5, ValueBlock(0xFF, 0x05)},
      {{{"Value", "00000010"}}, "increment", 5, ValueBlock(0x10F, 0x05)},
      {{{"Value", "00000001"}}, "decrement", 5, ValueBlock(0x10E, 0x05)},
      // The transfer buffer keeps the source's address byte.
      {{{"Destination", "06"}}, "copy", 6, ValueBlock(0x10E, 0x05)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.action);
    for (const auto& [key, value] : step.fields) page.SetField(key, value);
    page.Run(step.action, yes);
    EXPECT_FALSE(CollectAnswer().empty());
    // The card is fetched from the model again after each step, so each expectation sees that
    // step's effect.
    const auto card = model().card();
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->blocks[step.block], step.expected);
  }
  // Read hands the value over as its answer.
  page.Run("read", yes);
  const std::string read = CollectAnswer();
  // The block stores 0x10E least significant byte first, but the read answer must show it as eight
  // hex digits, most significant first.
  EXPECT_NE(read.find("0000010E"), std::string::npos) << read;
}

// Each instance is named by its framing through FramingName.
INSTANTIATE_TEST_SUITE_P(BothFramings, TicketingActions,
                         ::testing::Values(Framing::kAscii, Framing::kBinary), testing::FramingName);

// leftClosed and leftOpen are what the field shows after leaving it: first with no reader open,
// then with one open.
struct LeaveCase {
  std::string key;
  std::string typed;
  std::string leftClosed;
  std::string leftOpen;
};

TEST(TicketingFields, BlocksAndValuesArePaddedOnlyWhileAReaderIsOpen) {
  // Key pads to twelve digits, and Sector and KeyType to two, in both states; an 8-digit key is
  // kept as typed. ValueBlockData, Value, Block and Destination pad only while open: "FF" becomes
  // "000000FF", and an empty Destination becomes "00".
  const std::vector<LeaveCase> cases{
      {"ValueBlockData", "FF", "FF", "000000FF"}, {"Value", "1", "1", "00000001"},
      {"Block", "5", "5", "05"},                  {"Destination", "", "", "00"},
      {"Sector", "1", "01", "01"},                {"KeyType", "B", "0B", "0B"},
      {"Key", "12345", "000000012345", "000000012345"}, {"Key", "A0A1A2A3", "A0A1A2A3", "A0A1A2A3"},
  };
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  for (const bool open : {false, true}) {
    connection.open = open;
    for (const LeaveCase& row : cases) {
      SCOPED_TRACE(row.key + " '" + row.typed + (open ? "' open" : "' closed"));
      // A new page per row, so each row starts from the page's defaults.
      TicketingLogic page(context);
      page.SetField(row.key, row.typed);
      page.LeaveField(row.key);
      EXPECT_EQ(page.Field(row.key), open ? row.leftOpen : row.leftClosed);
    }
  }
  // Without a reader the unpadded value is what the file keeps.
  connection.open = false;
  TicketingLogic page(context);
  page.SetField("ValueBlockData", "FF");
  page.LeaveField("ValueBlockData");
  SettingsWriter out;
  page.StoreSection(out);
  EXPECT_NE(out.Content().find("ValueBlockData = FF\r\n"), std::string::npos);
}

TEST(TicketingSettings, SectionRoundTripsInItsKeyOrder) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  TicketingLogic page(context);
  SettingsWriter defaults;
  page.StoreSection(defaults);
  // The defaults must come out in this fixed key order, each as "key = value" ended by CRLF.
  EXPECT_EQ(defaults.Content(),
            "Sector = 01\r\nKeyType = AA\r\nKey = 5D2E91C7A03F\r\nBlock = 00\r\n"
            "ValueBlockData = 00000000\r\nValue = 00000001\r\nDestination = 00\r\n");
  page.SetField("Block", "08");
  page.SetField("ValueBlockData", "12345678");
  page.SetField("Destination", "0A");
  SettingsWriter out;
  page.StoreSection(out);
  TicketingLogic loaded(context);
  // The stored text is parsed back into a second page, and every key listed by Keys() must then
  // match the first page.
  loaded.LoadSection(SettingsSection::Parse(out.Content()));
  for (std::string_view key : page.Keys()) EXPECT_EQ(loaded.Field(key), page.Field(key)) << key;
}

class TicketingEnabling : public PageOnSimulator {};

TEST_F(TicketingEnabling, ValueButtonsFollowTheFirmwaresCommands) {
  // ISO 0.9 firmware has no login and no value-block commands.
  Open("ISO 0.9v");
  TicketingLogic page(context_);
  page.UpdateForReader();
  for (const ActionSpec& action : page.Actions()) {
    EXPECT_FALSE(page.IsEnabled(action.name)) << action.name;
    // The disabled reason must name the action's command, so each action's command text has to
    // appear in it.
    EXPECT_NE(page.DisabledReason(action.name).find(action.command), std::string::npos);
  }
  // TearDown runs before reopening with another firmware, and UpdateForReader must run again so
  // the same page object reflects the new reader.
  TearDown();
  Open("Zwyn 2.0");
  page.UpdateForReader();
  for (const ActionSpec& action : page.Actions()) EXPECT_TRUE(page.IsEnabled(action.name)) << action.name;

  // A connection whose device type is kDeviceOtherPcsc must leave every action disabled; it gets
  // its own fake connection and context.
  testing::FakeConnection pcsc;
  pcsc.deviceType = kDeviceOtherPcsc;
  testing::FakePageContext pcscContext(pcsc);
  TicketingLogic pcscPage(pcscContext);
  pcscPage.UpdateForReader();
  for (const ActionSpec& action : pcscPage.Actions()) EXPECT_FALSE(pcscPage.IsEnabled(action.name));
}

}  // namespace
}  // namespace tw
