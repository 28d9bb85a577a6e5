// The Wiegand page's logic against a simulated reader in both framings: reading administration
// cards of every header code and record fault, the exact blocks written, a card written and
// read back, enabling, normalisation and its settings section.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "pages/wiegand/WiegandLogic.h"
#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"
#include "sim/CardTypes.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using Call = testing::RecordingConnection::Call;
using Entry = testing::RecordingLogSink::Entry;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Block = sim::Card::Block;

// Fixed page messages that appear among the blue and red lines. Tests compare Lines() to them
// exactly, so the text must match character for character.
constexpr std::string_view kIllegalCode = "Warning: Illegal command code found!";
constexpr std::string_view kWrongCrc = "Warning: Wrong CRC detected!";
constexpr std::string_view kReadOk = "Wiegand Administration card successfully read!";
constexpr std::string_view kWrittenOk = "Wiegand Administration card successfully written!";

// A record with key 6A0F3DB5C28E and its CRC (22h D3h).
Block UserRecord(std::uint8_t keyType, std::uint8_t sector, std::uint8_t block, std::uint8_t bits,
                 std::uint8_t start, std::uint8_t beep, std::uint8_t mode) {
  // Layout, as the read cases trace it: bytes 0..5 are the key and 6..7 the CRC, then key type,
  // sector, block, bits, start, beep and mode, with byte 15 zero.
  return {0x6A, 0x0F, 0x3D, 0xB5, 0xC2, 0x8E, 0x22, 0xD3, keyType, sector, block, bits, start, beep, mode, 0};
}
// Same key and CRC layout as UserRecord, but only key type and sector follow the CRC; the
// remaining six bytes stay zero.
Block AdminRecord(std::uint8_t keyType, std::uint8_t sector) {
  return {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x5A, 0x60, keyType, sector};
}
// Three A5 marker bytes, then the command code and the version. The NoMarker case shows that
// changing the third byte means no card is found.
Block Header(std::uint8_t code, std::uint8_t version) { return {0xA5, 0xA5, 0xA5, code, version}; }

// Key type bytes are stored one above the page's index: kUser's 2 reads back as UserKeyType "1",
// and kAdmin's 1 reads back as AdminKeyType "0".
const Block kUser = UserRecord(2, 0x05, 0x01, 0x1A, 0x08, 0x00, 0x02);
const Block kAdmin = AdminRecord(1, 0x03);
// A sector trailer with the transport key and these access bits.
Block Trailer(std::array<std::uint8_t, 3> access) {
  // Bytes 0..5 hold the key, 6..8 the access bytes, byte 9 stays zero, and 10..15 repeat the key.
  Block trailer{};
  const sim::Card::Key& key = sim::Card::factoryKey();
  std::copy(key.begin(), key.end(), trailer.begin());
  std::copy(access.begin(), access.end(), trailer.begin() + 6);
  std::copy(key.begin(), key.end(), trailer.begin() + 10);
  return trailer;
}

// One read scenario: the sector-1 blocks placed on the card, fields preset so a change is visible,
// the blue and red lines expected in order, and the fields that must hold afterwards.
struct ReadCase {
  std::string label;
  std::vector<std::pair<std::size_t, Block>> blocks;  // blocks of sector 1 by number
  Fields before;                                      // page fields set before the read
  std::vector<std::string> labels;                    // blue and red lines, in order
  Fields expected;                                    // fields after the read
};

// The fields kUser and kAdmin read into. kUser's beep byte 00 reads as Beep "1", and its mode byte
// 02 reads as Mode "2".
const Fields kUserFields{{"UserKey", "6A0F3DB5C28E"}, {"UserKeyType", "1"}, {"UserSector", "05"},
                         {"UserPage", "01"},          {"UserBits", "1A"},   {"UserStart", "08"},
                         {"Beep", "1"}};
const Fields kAdminFields{{"AdminKey", "112233445566"}, {"AdminKeyType", "0"}, {"AdminSector", "03"}};

// Concatenates field lists in order. Duplicated keys stay as separate entries, so such a key is
// simply checked twice.
Fields Join(std::initializer_list<Fields> parts) {
  Fields all;
  for (const Fields& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Header codes as traced. 15h reads blocks 5 and 6 as the user and administration records and sets
// Operation 2. 14h puts the administration record in block 5. 11h reads only the user record and
// leaves AdminActive as preset. 45h reads no record, so the preset zero UserKey survives. 00h
// clears both boxes. An illegal nibble logs one warning each: an illegal high nibble yields
// Operation 2, an illegal low nibble reads both records. A CRC fault only warns, and the record is
// still taken.
const std::vector<ReadCase> kReadCases{
    {"UpdateBothVersion1HidData", {{4, Header(0x15, 1)}, {5, kUser}, {6, kAdmin}},
     {{"UserActive", "0"}, {"AdminActive", "0"}},
     {"Page 0:", "Page 1:", "Page 2:", std::string(kReadOk)},
     Join({{{"Operation", "2"}, {"Version", "1"}, {"UserActive", "1"}, {"AdminActive", "1"}, {"Mode", "2"}},
           kUserFields, kAdminFields})},
    {"AdministrationRecordFollowsTheHeader", {{4, Header(0x14, 0)}, {5, kAdmin}},
     {{"UserActive", "0"}, {"AdminActive", "0"}},
     {"Page 0:", "Page 2:", std::string(kReadOk)},
     Join({{{"Operation", "2"}, {"UserActive", "0"}, {"AdminActive", "1"}}, kAdminFields})},
    {"UserRecordOnlyLeavesTheOtherBox", {{4, Header(0x11, 0)}, {5, kUser}},
     {{"AdminActive", "1"}, {"Mode", "1"}},
     {"Page 0:", "Page 1:", std::string(kReadOk)},
     Join({{{"UserActive", "1"}, {"AdminActive", "1"}, {"Mode", "1"}}, kUserFields})},
    // Both nibbles of 20h are illegal: one warning each, then read as 15h.
    {"HighNibbleIllegal", {{4, Header(0x20, 0)}, {5, kUser}, {6, kAdmin}},
     {{"Operation", "0"}},
     {"Page 0:", std::string(kIllegalCode), std::string(kIllegalCode), "Page 1:", "Page 2:", std::string(kReadOk)},
     Join({{{"Operation", "2"}, {"UserActive", "1"}, {"AdminActive", "1"}}, kUserFields, kAdminFields})},
    {"HighNibbleIllegalOnly", {{4, Header(0x31, 0)}, {5, kUser}},
     {{"Operation", "0"}},
     {"Page 0:", std::string(kIllegalCode), "Page 1:", std::string(kReadOk)},
     Join({{{"Operation", "2"}}, kUserFields})},
    {"LowNibbleIllegal", {{4, Header(0x12, 0)}, {5, kUser}, {6, kAdmin}},
     {{"UserActive", "0"}, {"AdminActive", "0"}},
     {"Page 0:", std::string(kIllegalCode), "Page 1:", "Page 2:", std::string(kReadOk)},
     Join({{{"UserActive", "1"}, {"AdminActive", "1"}}, kUserFields, kAdminFields})},
    {"ResetToDefaultReadsNoRecords", {{4, Header(0x45, 1)}, {5, kUser}},
     {{"UserKey", "000000000000"}},
     {"Page 0:"},
     {{"Operation", "1"}, {"Version", "1"}, {"UserActive", "1"}, {"AdminActive", "1"}, {"UserKey", "000000000000"}}},
    {"GetVersionClearsBothBoxes", {{4, Header(0x00, 1)}},
     {},
     {"Page 0:"},
     {{"Operation", "0"}, {"Version", "1"}, {"UserActive", "0"}, {"AdminActive", "0"}}},
    {"NoMarker", {{4, Block{0xA5, 0xA5, 0xA4, 0x15}}},
     {},
     {"Page 0:", "No Wiegand Administration card found!"},
     {{"Operation", "2"}, {"UserKey", "6A0F3DB5C28E"}}},
    {"OneCorrectCrcByteIsNoFault",
     {{4, Header(0x14, 0)}, {5, Block{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x5A, 0x00, 1, 3}}},
     {},
     {"Page 0:", "Page 2:", std::string(kReadOk)},
     kAdminFields},
    {"BothCrcBytesWrong",
     {{4, Header(0x14, 0)}, {5, Block{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x60, 0x5A, 1, 3}}},
     {},
     {"Page 0:", "Page 2:", std::string(kWrongCrc), std::string(kReadOk)},
     kAdminFields},
    {"BitsAndStartBeyond128", {{4, Header(0x11, 0)}, {5, UserRecord(1, 0, 0, 0x50, 0x40, 1, 0)}},
     {},
     {"Page 0:", "Page 1:", "Warning: Bits and Startpos are > 128!", std::string(kReadOk)},
     {{"UserBits", "50"}, {"UserStart", "40"}, {"Beep", "0"}}},
    {"BlockDoesNotCountToTheBits", {{4, Header(0x11, 0)}, {5, UserRecord(1, 0, 0x40, 0x50, 0, 0x10, 0)}},
     {},
     {"Page 0:", "Page 1:", std::string(kReadOk)},
     {{"UserPage", "40"}, {"UserBits", "50"}, {"Beep", "2"}}},
    {"WrongKeyTypesBeepAndMode",
     {{4, Header(0x15, 1)}, {5, UserRecord(3, 0, 0, 0x28, 0, 0x22, 7)}, {6, AdminRecord(0, 1)}},
     {{"UserKeyType", "1"}, {"AdminKeyType", "1"}, {"Beep", "1"}, {"Mode", "2"}},
     {"Page 0:", "Page 1:", "Warning: Wrong User Key type!", "Warning: Wrong Beep value!",
      "Warning: Wrong Mode value!", "Page 2:", "Warning: Wrong Administration Key type!", std::string(kReadOk)},
     {{"UserKeyType", "0"}, {"AdminKeyType", "0"}, {"Beep", "0"}, {"Mode", "0"}}},
    {"ModeIgnoredForVersion0", {{4, Header(0x11, 0)}, {5, UserRecord(1, 0, 0, 0x28, 0, 1, 7)}},
     {{"Mode", "1"}},
     {"Page 0:", "Page 1:", std::string(kReadOk)},
     {{"Version", "0"}, {"Mode", "1"}}},
    {"UnknownVersion", {{4, Header(0x11, 5)}, {5, UserRecord(1, 0, 0, 0x28, 0, 1, 7)}},
     {{"Version", "1"}, {"Mode", "1"}},
     {"Page 0:", "Warning: Illegal version found!", "Page 1:", std::string(kReadOk)},
     {{"Version", "0"}, {"Mode", "1"}}},
    {"UserRecordUnreadable",
     // Data group 1 (block 5) never readable: C1C2C3 = 111.
     {{4, Header(0x15, 0)}, {7, Trailer({0xDD, 0x25, 0xA2})}},
     {},
     {"Page 0:", "Page 1:", "Error reading User settings!"},
     {{"Operation", "2"}, {"UserKey", "6A0F3DB5C28E"}}},
};

// Fixture parameterised on the framing; its helpers expect Open to have run first.
class WiegandOnSimulator : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {
 protected:
  // Places a classic card whose sector 1 holds `blocks` and logs the page into sector 1 with
  // the transport key (the page's default key).
  void PlaceAndLogIn(WiegandLogic& page, const std::vector<std::pair<std::size_t, Block>>& blocks) {
    // Blocks not listed keep what classic() gives them.
    sim::Card card = sim::Card::classic(testing::kCardUid, sim::Card::factoryKey());
    for (const auto& [number, block] : blocks) card.blocks[number] = block;
    model().placeCard(card);
    LogIn(page);
  }

  // Runs the page's own login action and requires the login answer in the current framing. It then
  // clears the log and the recorded calls, so later checks see only the next action.
  void LogIn(WiegandLogic& page) {
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page.Run("login", yes), ActionResult::kDone);
    ASSERT_EQ(CollectAnswer(), manager_.IsAscii() ? "L" : "4C");
    context_.log.entries.clear();
    connection_.calls.clear();
  }

  // The page's own lines (blue and red), without the answers.
  std::vector<std::string> Lines() const {
    // Answers are logged in black, so keeping only blue and red entries leaves the page's own
    // messages.
    std::vector<std::string> lines;
    for (const Entry& entry : context_.log.entries) {
      if (entry.colour == kLogBlue || entry.colour == kLogRed) lines.push_back(entry.text);
    }
    return lines;
  }
};

// Each row gets a new page on the same reader. A wrong key type, beep or mode warns and reads as
// index 0. The mode byte is ignored when the version is 0, and an unknown version warns and reads
// as 0. An unreadable block 5 logs an error with no success line, and the fields keep their
// defaults.
TEST_P(WiegandOnSimulator, ReadFillsThePageFromEachKindOfCard) {
  Open("Zwyn 2.2", GetParam());
  for (const ReadCase& row : kReadCases) {
    SCOPED_TRACE(row.label);
    WiegandLogic page(context_);
    page.UpdateForReader();
    for (const auto& [key, value] : row.before) ASSERT_TRUE(page.SetField(key, value));
    PlaceAndLogIn(page, row.blocks);
    testing::FixedAnswers yes(true);
    EXPECT_EQ(page.Run("read", yes), ActionResult::kDone);
    EXPECT_EQ(Lines(), row.labels);
    for (const auto& [key, value] : row.expected) EXPECT_EQ(page.Field(key), value) << key;
    // Mode is editable only while Version is "1", whatever the card held.
    EXPECT_EQ(page.FieldEnabled("Mode"), page.Field("Version") == "1");
    // A read must not stop the page's tick.
    EXPECT_FALSE(context_.TickStopped());
  }
}

TEST_P(WiegandOnSimulator, AnswersAreLoggedInTheFramingsForm) {
  const Framing framing = GetParam();
  Open("Zwyn 2.2", framing);
  WiegandLogic page(context_);
  page.UpdateForReader();
  PlaceAndLogIn(page, {{4, Header(0x14, 0)}, {5, kAdmin}});
  testing::FixedAnswers yes(true);
  page.Run("read", yes);
  // Header 14h needs only blocks 4 and 5, so block 6 must never be requested.
  EXPECT_EQ(connection_.calls,
            (std::vector<Call>{{"transceive", "read block", Data(framing, "04", {1, 0x04})},
                               {"transceive", "read block", Data(framing, "05", {1, 0x05})}}));
  // Five entries: the three page lines plus one answer per block read. The fourth entry is block
  // 5's answer, logged in black.
  ASSERT_EQ(context_.log.entries.size(), 5U);
  const Entry& answer = context_.log.entries[3];
  EXPECT_EQ(answer.colour, kLogBlack);
  if (framing == Framing::kAscii) {
    // In ASCII the answer is the block's 16 bytes as hex: admin key, the two CRC bytes, key type
    // 01, sector 03 and six zero bytes. The binary framing logs the raw bytes instead.
    EXPECT_EQ(answer.text, "112233445566" "5A60" "0103" "000000000000");
  } else {
    EXPECT_EQ(answer.bytes, std::vector<std::uint8_t>(kAdmin.begin(), kAdmin.end()));
  }
}

struct WriteCase {
  std::string label;
  Fields fields;
  // Each expected write's ASCII text; the binary form is built from it in the test below.
  std::vector<std::string> blocks;  // each write: block number and 16 bytes, as hex
  std::vector<std::string> lines;
};

// The header goes to block LoginSector × 4, so sector 02 writes blocks 08 and 09, and each record
// follows in the next block. Header code 15h means both boxes, 11h user only, and 44h Operation 1
// with the user box off. Key type indexes go out one up (B gives 02), and Beep 2 goes out as 10h.
// Sector 40h gives 40h × 4 = 100h, which in eight bits is block 00, so that write fails.
const std::vector<WriteCase> kWriteCases{
    {"Defaults",
     {},
     {"04" "A5A5A51500" "0000000000000000000000",
      "05" "6A0F3DB5C28E22D3" "01" "00" "00" "28" "00" "01" "00" "00",
      "06" "6A0F3DB5C28E22D3" "01" "01" "000000000000"},
     {std::string(kWrittenOk)}},
    {"GetVersionStillWritesBothRecords",
     {{"Operation", "Get Version"}, {"Version", "1"}, {"Beep", "2"}, {"Mode", "2"}, {"UserKeyType", "B"}},
     {"04" "A5A5A50001" "0000000000000000000000",
      "05" "6A0F3DB5C28E22D3" "02" "00" "00" "28" "00" "10" "02" "00",
      "06" "6A0F3DB5C28E22D3" "01" "01" "000000000000"},
     {std::string(kWrittenOk)}},
    {"ResetWithAdministrationOnly",
     {{"Operation", "1"}, {"UserActive", "0"}, {"AdminKey", "112233445566"}, {"AdminKeyType", "1"},
      {"AdminSector", "7"}, {"LoginSector", "02"}},
     {"08" "A5A5A54400" "0000000000000000000000",
      "09" "1122334455665A60" "02" "07" "000000000000"},
     {std::string(kWrittenOk)}},
    {"FieldsPaddedAsLeavingPadsThem",
     {{"AdminActive", "0"}, {"UserKey", "ABC"}, {"UserSector", "5"}, {"UserPage", "1"}, {"UserBits", "1A"},
      {"UserStart", "8"}, {"Beep", "On"}},
     {"04" "A5A5A51100" "0000000000000000000000",
      "05" "000000000ABC" "1875" "01" "05" "01" "1A" "08" "00" "00" "00"},
     {std::string(kWrittenOk)}},
    // Sector 40h starts at block 00h (8 bits), the manufacturer block the card never writes.
    {"Sector40IsBlock0",
     {{"LoginSector", "40"}},
     {"00" "A5A5A51500" "0000000000000000000000"},
     {"Error writing Wiegand Administration card!"}},
};

TEST_P(WiegandOnSimulator, WriteSendsTheRecordsOfTheCheckedBoxes) {
  const Framing framing = GetParam();
  Open("Zwyn 2.2", framing);
  for (const WriteCase& row : kWriteCases) {
    SCOPED_TRACE(row.label);
    WiegandLogic page(context_);
    page.UpdateForReader();
    // Set as typed, not left: the record takes each field as leaving it would pad it.
    for (const auto& [key, value] : row.fields) ASSERT_TRUE(page.SetField(key, value));
    model().placeCard(sim::Card::classic(testing::kCardUid, sim::Card::factoryKey()));
    // Login goes through sector 00 when the case uses 40h, and the field is restored afterwards,
    // so only the write sees sector 40h.
    const std::string sector = page.Field("LoginSector");
    page.SetField("LoginSector", sector == "40" ? "00" : sector);
    LogIn(page);
    page.SetField("LoginSector", sector);
    testing::FixedAnswers yes(true);
    EXPECT_EQ(page.Run("write", yes), ActionResult::kDone);
    std::vector<Call> expected;
    for (const std::string& block : row.blocks) {
      // The binary payload is count 17, covering the block number plus 16 data bytes, each parsed
      // from the hex text two digits at a time.
      std::vector<std::uint8_t> counted{17};
      for (std::size_t i = 0; i < block.size(); i += 2) {
        counted.push_back(HexPairValue(std::string_view(block).substr(i, 2)));
      }
      expected.push_back({"transceive", "write block", Data(framing, block, counted)});
    }
    EXPECT_EQ(connection_.calls, expected);
    EXPECT_EQ(Lines(), row.lines);
    // The write logs no answers.
    EXPECT_EQ(context_.log.entries.size(), row.lines.size());
  }
}

// writes counts attempted block writes: only the header with no card, two when block 5 refuses,
// three when block 6 refuses. The page stops at the first record that fails.
TEST_P(WiegandOnSimulator, FailedWritesStopAtTheirRecord) {
  Open("Zwyn 2.2", GetParam());
  struct Case {
    std::string label;
    bool card;
    std::array<std::uint8_t, 3> access;
    // The expected lines: each failure logs only its own error line.
    std::vector<std::string> lines;
    std::size_t writes;
  };
  const std::vector<Case> cases{
      {"NoCard", false, {0xFF, 0x07, 0x80}, {"Error writing Wiegand Administration card!"}, 1},
      // Data group 1 (block 5) read-only.
      {"UserRecordRefused", true, {0xDF, 0x07, 0x82}, {"Error writing User settings!"}, 2},
      // Data group 2 (block 6) read-only.
      {"AdministrationRecordRefused", true, {0xBF, 0x07, 0x84}, {"Error writing Administration settings!"}, 3},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    WiegandLogic page(context_);
    page.UpdateForReader();
    sim::Card card = sim::Card::classic(testing::kCardUid, sim::Card::factoryKey());
    card.blocks[7] = Trailer(row.access);
    model().placeCard(card);
    LogIn(page);
    // Removing the card after login makes the very first write, the header, fail.
    if (!row.card) model().removeCard();
    testing::FixedAnswers yes(true);
    page.Run("write", yes);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(connection_.calls.size(), row.writes);
  }
}

// Silence is no success: a write nobody answers stops at the header, and a read finds no card.
TEST_P(WiegandOnSimulator, AReaderThatFallsSilentStopsTheExchange) {
  Open("Zwyn 2.2", GetParam());
  WiegandLogic page(context_);
  page.UpdateForReader();
  model().placeCard(sim::Card::classic(testing::kCardUid, sim::Card::factoryKey()));
  LogIn(page);
  simulator_->setSilent(true);
  testing::FixedAnswers yes(true);
  // The header write gets no answer, so only one call goes out and only the error line is logged.
  page.Run("write", yes);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Error writing Wiegand Administration card!"});
  EXPECT_EQ(connection_.calls.size(), 1U);
  context_.log.entries.clear();
  page.Run("read", yes);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Page 0:", "No Wiegand Administration card found!"}));
  // No record was read, so FilledFields must stay false.
  EXPECT_FALSE(page.FilledFields());
}

// The reading page starts with Operation 0 and both boxes cleared, so every written value must
// come back from the card rather than from the page's defaults.
TEST_P(WiegandOnSimulator, ACardWrittenByThePageReadsBackIntoAClearedPage) {
  Open("Zwyn 2.2", GetParam());
  const Fields written{{"Operation", "2"}, {"Version", "1"},       {"UserActive", "1"},  {"AdminActive", "1"},
                       {"UserKey", "0F1E2D3C4B5A"}, {"UserKeyType", "1"}, {"UserSector", "0A"},
                       {"UserPage", "02"}, {"UserBits", "22"},     {"UserStart", "10"},  {"Beep", "2"},
                       {"Mode", "1"},      {"AdminKey", "A0A1A2A3A4A5"}, {"AdminKeyType", "1"},
                       {"AdminSector", "0E"}};
  WiegandLogic writer(context_);
  writer.UpdateForReader();
  for (const auto& [key, value] : written) writer.SetField(key, value);
  model().placeCard(sim::Card::classic(testing::kCardUid, sim::Card::factoryKey()));
  LogIn(writer);
  testing::FixedAnswers yes(true);
  writer.Run("write", yes);
  ASSERT_EQ(Lines(), std::vector<std::string>{std::string(kWrittenOk)});

  WiegandLogic reader(context_);
  reader.UpdateForReader();
  // These three differ from the written values, so a read that skipped the header would show.
  reader.SetField("Operation", "0");
  reader.SetField("UserActive", "0");
  reader.SetField("AdminActive", "0");
  LogIn(reader);
  reader.Run("read", yes);
  EXPECT_EQ(Lines().back(), kReadOk);
  for (const auto& [key, value] : written) EXPECT_EQ(reader.Field(key), value) << key;
}

TEST_P(WiegandOnSimulator, TheSimulatedAdministrationCardReadsWithThePagesDefaults) {
  Open("Zwyn 2.2", GetParam());
  // The "wiegand" spec gives a ready-made administration card. It must read fully with the page's
  // default login settings and no field typed.
  const sim::CardSpec spec = sim::parseCardSpec("wiegand");
  ASSERT_TRUE(spec.valid && spec.card);
  model().placeCard(*spec.card);
  WiegandLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  page.Run("login", yes);
  // The login answer is checked just as in LogIn, since this card is placed without PlaceAndLogIn.
  ASSERT_EQ(CollectAnswer(), manager_.IsAscii() ? "L" : "4C");
  context_.log.entries.clear();
  page.Run("read", yes);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Page 0:", "Page 1:", "Page 2:", std::string(kReadOk)}));
  const Fields expected{{"Version", "1"},      {"UserKey", "A1B2C3D4E5F6"}, {"UserKeyType", "1"},
                        {"UserSector", "05"},  {"UserPage", "01"},          {"UserBits", "1A"},
                        {"UserStart", "08"},   {"Beep", "1"},               {"Mode", "2"},
                        {"AdminKey", "112233445566"}, {"AdminKeyType", "0"}, {"AdminSector", "01"}};
  for (const auto& [key, value] : expected) EXPECT_EQ(page.Field(key), value) << key;
}

INSTANTIATE_TEST_SUITE_P(Framings, WiegandOnSimulator,
                         ::testing::Values(Framing::kAscii, Framing::kBinary), testing::FramingName);

class WiegandEnabling : public PageOnSimulator {};

TEST_F(WiegandEnabling, ButtonsNeedIso14443aOrAMifareFamily) {
  struct Case {
    std::string version;
    bool enabled;
  };
  // Login, read and write share one enabling rule: QVR and KORVATIN firmware disable all three,
  // and the other rows enable them.
  const std::vector<Case> cases{
      {"Zwyn 2.2", true},    {"ISO 0.9v", true},        {"Mifare 0.14e", true},
      {"Mifare 1.0", true},  {"QVR 1.0", false},        {"KORVATIN 0.12b", false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.version);
    Open(row.version);
    WiegandLogic page(context_);
    page.UpdateForReader();
    for (std::string_view action : {"login", "read", "write"}) {
      // The disabled reason is streamed so a failing row shows why the page refused.
      EXPECT_EQ(page.IsEnabled(action), row.enabled) << action << ": " << page.DisabledReason(action);
    }
    TearDown();
  }
}

// One page with no reader open takes every case in turn. Leaving pads hex to two upper-case
// digits, or twelve for keys, except that an 8-digit key, <CR> and empty text are kept. List
// fields map texts and out-of-range indexes: "get version" gives 0, 7 gives Operation's 2, "x"
// gives Beep 0, and UserKeyType "b" gives 1.
TEST(WiegandFields, LeavingAFieldNormalisesIt) {
  testing::FakeConnection closed;
  testing::FakePageContext context(closed);
  WiegandLogic page(context);
  struct Case {
    std::string key;
    std::string typed;
    std::string left;
  };
  const std::vector<Case> cases{
      {"LoginSector", "1", "01"},        {"LoginSector", "a", "0A"},       {"LoginSector", "", ""},
      {"LoginKeyType", "b", "0B"},       {"LoginKey", "1234", "000000001234"},
      {"LoginKey", "<CR>", "<CR>"},      {"LoginKey", "12345678", "12345678"},
      {"UserKey", "ABC", "000000000ABC"}, {"AdminKey", "", ""},             {"UserSector", "5", "05"},
      {"UserPage", "F", "0F"},           {"UserBits", "8", "08"},          {"UserStart", "1", "01"},
      {"AdminSector", "2", "02"},        {"Operation", "get version", "0"}, {"Operation", "1", "1"},
      {"Operation", "7", "2"},           {"Beep", "Error Ignored", "2"},   {"Beep", "x", "0"},
      {"Mode", "HID Data", "2"},         {"UserKeyType", "b", "1"},        {"Version", "01", "1"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.key + "=" + row.typed);
    ASSERT_TRUE(page.SetField(row.key, row.typed));
    page.LeaveField(row.key);
    EXPECT_EQ(page.Field(row.key), row.left);
  }
  // Mode's enabling follows Version directly on SetField, with no LeaveField needed.
  page.SetField("Version", "1");
  EXPECT_TRUE(page.FieldEnabled("Mode"));
  page.SetField("Version", "0");
  EXPECT_FALSE(page.FieldEnabled("Mode"));
}

TEST(WiegandFields, SettingsSectionInItsKeyOrderAndDefaults) {
  testing::FakeConnection closed;
  testing::FakePageContext context(closed);
  WiegandLogic page(context);
  page.SetField("Beep", "2");
  page.SetField("LoginKey", "<CR>");
  SettingsWriter out;
  page.StoreSection(out);
  // The section lists all eighteen keys in this fixed order, each as "key = value" ended by CRLF.
  EXPECT_EQ(out.Content(),
            "Operation = 2\r\nVersion = 0\r\nUserActive = 1\r\nAdminActive = 1\r\n"
            "UserKey = 6A0F3DB5C28E\r\nUserKeyType = 0\r\nUserSector = 00\r\nUserPage = 00\r\n"
            "UserBits = 28\r\nUserStart = 00\r\nBeep = 2\r\nMode = 0\r\nAdminKey = 6A0F3DB5C28E\r\n"
            "AdminKeyType = 0\r\nAdminSector = 01\r\nLoginSector = 01\r\nLoginKeyType = AA\r\n"
            "LoginKey = <CR>\r\n");

  // Indexes outside their lists fall back to the defaults; texts stand as they are.
  page.LoadSection(SettingsSection::Parse(
      "Operation = 9\r\nVersion = 1\r\nBeep = -1\r\nMode = 2\r\nUserActive = 0\r\nUserKey = 12\r\n"));
  // Operation 9 and Beep -1 lie outside their lists and fall back to 2 and 0. Version 1 and Mode 2
  // are accepted, and UserKey "12" stays unpadded because loading does not normalise.
  EXPECT_EQ(page.Field("Operation"), "2");
  EXPECT_EQ(page.Field("Version"), "1");
  EXPECT_EQ(page.Field("Beep"), "0");
  EXPECT_EQ(page.Field("Mode"), "2");
  EXPECT_EQ(page.Field("UserActive"), "0");
  EXPECT_EQ(page.Field("UserKey"), "12");

  // SetDefaults restores every field. Mode becomes disabled again because Version returns to its
  // default 0.
  page.SetDefaults();
  EXPECT_EQ(page.Field("Operation"), "2");
  EXPECT_EQ(page.Field("UserActive"), "1");
  EXPECT_EQ(page.Field("LoginKey"), "5D2E91C7A03F");
  EXPECT_FALSE(page.FieldEnabled("Mode"));
}

}  // namespace
}  // namespace tw
