// The cards in the field, command by command: a table of scenarios, each run for several
// firmware families in both framings against the reader model, with the card's memory checked
// afterwards where a command changes it.
#include <gtest/gtest.h>

#include <functional>

#include "sim/CardTypes.h"
#include "sim/ReaderModel.h"
#include "tests/sim/PtyClient.h"
#include "tests/sim/SimLine.h"

namespace tw::sim {
namespace {

std::vector<std::uint8_t> hexBytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// One command: a code ("rb" and "wb" stand for the family's block read and write), its data
// as hex, the answer: hex digits, or a one-character marker ("L", "X", "F", "N", "?").
struct Step {
  std::string code;
  std::string data;
  std::string answer;
};

struct Scenario {
  const char* name;
  const char* card;                    // card spec, "none" for an empty field
  std::vector<const char*> versions;   // families that run it
  std::vector<Step> steps;
  std::function<void(const Card&)> check = nullptr;  // the memory afterwards
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

const std::string kKey = "5D2E91C7A03F";
const std::string kTransportAccess = "FF078069";

std::string blockCode(std::string_view version, const std::string& code) {
  // ISO 0.9 and the Mifare 0.1x firmwares spell block read and write with one letter.
  const bool short_ = version.starts_with("ISO") || version.starts_with("Mifare 0.");
  if (code == "rb" || code == "wb") return short_ ? code.substr(0, 1) : code;
  return code;
}

std::string hexOf(const std::vector<std::uint8_t>& b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (auto v : b) {
    s.push_back(kDigits[v >> 4]);
    s.push_back(kDigits[v & 0x0F]);
  }
  return s;
}

std::string rowHex(const Card& card, std::size_t row) { return hexOf({card.blocks[row].begin(), card.blocks[row].end()}); }

// The answer as the step writes it: marker text, or the data bytes in hex.
std::string answerOf(const std::optional<Reply>& reply, bool binary) {
  if (!reply) return "<silent>";
  const std::string raw(reply->data.begin(), reply->data.end());
  if (!binary) return raw;
  // In binary framing a marker is text (status bit 2), everything else bytes.
  if ((reply->status & 0x04) != 0) {
    EXPECT_EQ(reply->status & 0x01, raw == "L" ? 0 : 1) << raw;
    return raw;
  }
  EXPECT_EQ(reply->status, 0x00);
  return hexOf(reply->data);
}

class CardCommands : public ::testing::TestWithParam<Scenario> {};

TEST_P(CardCommands, AnswerAsTheCardAllows) {
  const Scenario& scenario = GetParam();
  for (const char* version : scenario.versions) {
    for (const bool binary : {false, true}) {
      SCOPED_TRACE(std::string(version) + (binary ? " binary" : " ascii"));
      ReaderSpec spec;
      spec.version = version;
      ReaderModel m(spec);
      const auto card = parseCardSpec(scenario.card);
      ASSERT_TRUE(card.valid) << card.error;
      if (card.card) {
        ASSERT_TRUE(m.placeCard(*card.card));
      }
      for (const auto& step : scenario.steps) {
        const std::string code = blockCode(version, step.code);
        const auto data = hexBytes(step.data);
        std::vector<std::uint8_t> command(code.begin(), code.end());
        if (binary) {
          command.insert(command.end(), data.begin(), data.end());
        } else {
          command.insert(command.end(), step.data.begin(), step.data.end());
        }
        EXPECT_EQ(answerOf(m.executeUnsplit(command, binary), binary), step.answer) << code << " " << step.data;
      }
      if (scenario.check) scenario.check(*m.card());
    }
  }
}

const std::vector<const char*> kLoginFamilies{"Zwyn 2.2", "Plenivox 1.1", "Mifare 0.15e", "Mifare 1.0", "QVR 1.0"};
const std::vector<const char*> kValueFamilies{"Zwyn 2.0", "Plenivox 1.0", "Mifare 0.15e", "Mifare 1.0", "Mifare 0.14e/f"};
const std::vector<const char*> kLockFamilies{"Zwyn 2.3", "Plenivox 1.1"};
const std::vector<const char*> kTypeAFamilies{"Zwyn 2.1", "Plenivox 1.1", "Mifare 0.15d", "Mifare 1.0"};

// A Jewel frame sent byte by byte as the bit-level "t": the first byte in 7 bits, the others
// whole, the last one asking for the answer and its CRC check. Every byte but the last is
// answered 00; the last one's answer is `answer`.
std::vector<Step> jewelFrame(std::string_view frame, std::string answer) {
  std::vector<Step> steps;
  for (std::size_t i = 0; i < frame.size(); i += 2) {
    const bool last = i + 2 >= frame.size();
    const std::string prefix = i == 0 ? "00010701000000" : last ? "000100012FFFFF" : "00010001000000";
    steps.push_back({"t", prefix + std::string(frame.substr(i, 2)), last ? answer : "00"});
  }
  return steps;
}

std::vector<Step> joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CardCommands,
    ::testing::Values(
        Scenario{"LoginKeys", "classic1k:11223344", kLoginFamilies,
                 {{"rb", "04", "F"},                               // not logged in
                  {"l", "01AA000000000000", "X"},                  // wrong key A
                  {"rb", "04", "F"},                               // a failed login is no login
                  {"l", "01AA" + kKey, "L"},
                  {"rb", "04", std::string(32, '0')},
                  {"rb", "08", "F"},                               // another sector
                  {"rb", "07", "000000000000" + kTransportAccess + kKey},  // key A never reads back
                  {"l", "01BB" + kKey, "L"},
                  // Key B is readable in the transport configuration, so it opens nothing.
                  {"rb", "04", "F"},
                  {"l", "000D", "L"},                              // the reader's stored key
                  {"rb", "00", "1122334444" + std::string(22, '0')},
                  {"wb", "00" + std::string(32, '0'), "F"},        // manufacturer block
                  {"l", "10AA" + kKey, "?"}}},                     // no sector 10h on a 1K card
        Scenario{"AccessBitsMakeDataReadOnly", "classic1k:11223344", kLoginFamilies,
                 // Data blocks 010 (read only), trailer 001: bytes 8F 07 87.
                 {{"l", "01AA" + kKey, "L"},
                  {"wb", "05" + std::string(32, 'A'), std::string(32, 'A')},
                  {"wb", "07" + kKey + "8F078769" + kKey, "000000000000" "8F078769" + kKey},
                  {"wb", "05" + std::string(32, 'B'), "F"},
                  {"rb", "05", std::string(32, 'A')},
                  {"l", "01AA" + kKey, "L"},
                  {"wb", "04" + std::string(32, '1'), "F"}},
                 [](const Card& c) {
                   EXPECT_EQ(rowHex(c, 5), std::string(32, 'A'));
                   EXPECT_EQ(rowHex(c, 7), kKey + "8F078769" + kKey);
                 }},
        Scenario{"KeyBOnlySector", "classic1k:11223344", kLoginFamilies,
                 // Data 011 (key B only), trailer 011: bytes 07 77 8F... computed: C1=0000,
                 // C2=1111, C3=1111 -> 0F 00 FF. Key B then is no longer readable.
                 {{"l", "02AA" + kKey, "L"},
                  {"wb", "0B" + kKey + "0F00FF00" + "A1A2A3A4A5A6", "000000000000" "0F00FF00" "000000000000"},
                  {"rb", "08", "F"},                    // key A may not read any more
                  {"l", "02AA" + kKey, "L"},
                  {"rb", "0B", "000000000000" "0F00FF00" "000000000000"},
                  {"l", "02BB" + kKey, "X"},           // key B changed
                  {"l", "02BBA1A2A3A4A5A6", "L"},
                  {"wb", "08" + std::string(32, 'C'), std::string(32, 'C')},
                  {"rb", "0B", "000000000000" "0F00FF00" "000000000000"}},
                 [](const Card& c) { EXPECT_EQ(rowHex(c, 11), kKey + "0F00FF00A1A2A3A4A5A6"); }},
        Scenario{"ValueBlocks", "classic1k:11223344", kValueFamilies,
                 {{"rv", "04", "F"},
                  {"l", "01AA" + kKey, "L"},
                  {"wv", "0400000064", "00000064"},
                  {"rv", "04", "00000064"},
                  {"+", "0400000005", "00000069"},
                  {"-", "0400000010", "00000059"},
                  {"=", "0405", "00000059"},
                  {"rv", "05", "00000059"},
                  {"wv", "06FFFFFFFF", "FFFFFFFF"},             // -1
                  {"-", "067FFFFFFF", "80000000"},
                  {"-", "0600000001", "F"},                     // would leave 32 bits
                  {"rv", "07", "F"},                            // a trailer is no value
                  {"rv", "08", "F"},                            // another sector
                  {"rv", "44", "?"}},                           // no block 44h on a 1K card
                 [](const Card& c) {
                   EXPECT_EQ(rowHex(c, 4), "59000000A6FFFFFF5900000004FB04FB");
                   EXPECT_EQ(rowHex(c, 5), "59000000A6FFFFFF5900000004FB04FB");  // the source's address
                   EXPECT_EQ(rowHex(c, 6), "00000080FFFFFF7F0000008006F906F9");
                 }},
        Scenario{"MalformedValueBlockRefused", "classic1k:11223344", kValueFamilies,
                 {{"l", "01AA" + kKey, "L"},
                  {"wb", "04640000009BFFFFFF6400000104FB04FB", "640000009BFFFFFF6400000104FB04FB"},  // copies differ
                  {"rv", "04", "F"},
                  {"+", "0400000001", "F"},
                  {"=", "0405", "F"}},
                 [](const Card& c) { EXPECT_EQ(rowHex(c, 5), std::string(32, '0')); }},
        Scenario{"ValueAccessBits", "classic1k:11223344", kValueFamilies,
                 // Data 110 (value: increment key B only), trailer 011: 08 77 8F, key B not readable.
                 {{"l", "01AA" + kKey, "L"},
                  {"wv", "0400000010", "00000010"},
                  {"wb", "07" + kKey + "08778F00" + kKey, "000000000000" "08778F00" "000000000000"},
                  {"l", "01AA" + kKey, "L"},
                  {"+", "0400000001", "F"},                    // increment needs key B
                  {"-", "0400000001", "0000000F"},
                  {"wv", "0400000001", "F"},                   // write needs key B
                  {"l", "01BB" + kKey, "L"},
                  {"+", "0400000002", "00000011"}},
                 [](const Card& c) { EXPECT_EQ(rowHex(c, 4).substr(0, 8), "11000000"); }},
        Scenario{"LockBlock", "classic1k:11223344", kLockFamilies,
                 {{"k", "05", "F"},
                  {"l", "01AA" + kKey, "L"},
                  {"wb", "05" + std::string(32, 'D'), std::string(32, 'D')},
                  {"k", "05", "00"},
                  {"wb", "05" + std::string(32, 'E'), "F"},
                  {"rb", "05", std::string(32, 'D')},
                  // The access bits are frozen: rewriting the transport bits changes only the keys.
                  {"wb", "07" + kKey + kTransportAccess + kKey, "000000000000" "DF0F0269" + kKey},
                  {"wb", "05" + std::string(32, 'E'), "F"},
                  {"k", "00", "F"}},
                 [](const Card& c) { EXPECT_EQ(rowHex(c, 5), std::string(32, 'D')); }},
        Scenario{"NoCard", "none", {"Zwyn 2.2", "Mifare 1.0", "Plenivox 1.1"},
                 {{"s", "", "N"},
                  {"l", "01AA" + kKey, "N"},
                  {"rb", "04", "N"},
                  {"rv", "04", "N"},
                  {"t", "01E326", "N"},
                  {"t", "030F050000", "N"}}},
        Scenario{"Classic4kLayout", "classic4k:04D4E5F6", {"Zwyn 2.2", "Mifare 1.0"},
                 {{"l", "1FAA" + kKey, "L"},
                  {"rb", "7F", "000000000000" + kTransportAccess + kKey},   // sector 31, 4 blocks
                  {"l", "20AA" + kKey, "L"},
                  {"rb", "80", std::string(32, '0')},
                  {"wb", "8E" + std::string(32, '7'), std::string(32, '7')},  // sector 32: blocks 80h..8Fh
                  {"rb", "8F", "000000000000" + kTransportAccess + kKey},
                  {"rb", "90", "F"},
                  {"l", "27AA" + kKey, "L"},
                  {"rb", "FF", "000000000000" + kTransportAccess + kKey},
                  {"l", "28AA" + kKey, "?"},
                  {"t", "01E326", "0200"}},
                 [](const Card& c) {
                   ASSERT_EQ(c.blocks.size(), 256u);
                   EXPECT_EQ(rowHex(c, 0x8E), std::string(32, '7'));
                 }},
        Scenario{"Iso14443aActivation", "classic1k:01020304", kTypeAFamilies,
                 {{"t", "01E326", "0400"},                      // REQA: ATQA
                  {"t", "02039320", "0102030404"},             // anticollision: UID, BCC
                  {"t", "070F93700102030404", "08"},           // select: SAK
                  {"t", "020FE080", "0578807002"},             // RATS: ATS
                  {"t", "020FE020", "0578807002"},             // as the Mifare families send it
                  {"t", "030FD01100", "D0"},                   // PPS
                  {"t", "020F5000", "N"},                      // HLTA: the card stays silent
                  {"t", "01E326", "N"},                        // a halted card ignores REQA
                  {"t", "01E352", "0400"},                     // WUPA wakes it
                  {"t", "010FC2", "C2"},                       // DESELECT
                  {"t", "01E326", "N"},
                  {"s", "", "01020304"},                       // the reader's select wakes it
                  {"t", "02E326", "?"},                        // count and frame disagree
                  {"t", "030F050000", "N"}}},                  // no type B card answers
        Scenario{"LongHaltForm", "classic1k:04112233445566", {"Zwyn 2.2", "Plenivox 1.0"},
                 {{"t", "01E352", "4400"},                     // 7-byte UID: double size
                  {"t", "0002000F0063635000", "N"},
                  {"t", "01E326", "N"},
                  {"t", "02039320", "N"},
                  {"t", "01E352", "4400"},
                  {"t", "02039320", "88041122BF"},
                  {"t", "070F9370880411" "22BF", "04"},         // cascade bit: more levels
                  {"t", "070F957033445566" "44", "08"}}},
        Scenario{"Jewel", "jewel:01020304", {"Zwyn 2.2", "Plenivox 1.0"},
                 joined({{{"t", "01E326", "000C"}},                      // ATQA 0C00h, no anticollision
                         jewelFrame("78000000000000D043", "00114801020304"),   // RID
                         jewelFrame("01080001020304B2F7", "0008E1"),           // READ 08h
                         jewelFrame("000000010203043F49",                      // RALL
                                    "001148" "0102030400000000" "E1100E00" + std::string(216, '0')),
                         jewelFrame("01080001020304B2F6", "N"),                // a wrong CRC: silence
                         jewelFrame("010800010203053BE6", "N"),                // another UID
                         jewelFrame("5308AB01020304EE1F", "0008AB"),           // WRITE-E
                         jewelFrame("1A080401020304E919", "0008AF"),           // WRITE-NE only sets bits
                         jewelFrame("530000010203049E93", "N"),                // block 0 is read-only
                         jewelFrame("5370010102030" "4DB5D", "N"),             // lock bytes: no erase
                         jewelFrame("1A70020102030428C6", "007002"),           // lock block 1
                         jewelFrame("5308550102030" "4F0E1", "N"),
                         jewelFrame("017800010203" "04B332", "N"),             // beyond the memory
                         {{"t", "0001000100000000", "00"},                    // no 7-bit first byte:
                          {"t", "000100012FFFFF00", "N"},                     // nothing to send
                          {"t", "000106010000000A", "?"},                     // 6 bits: not simulated
                          {"t", "02E326", "?"},
                          {"t", "02039320", "N"}}}),                          // no anticollision
                 [](const Card& c) {
                   ASSERT_EQ(c.blocks.size(), 8u);
                   EXPECT_EQ(rowHex(c, 0), "0102030400000000AF100E0000000000");
                   EXPECT_EQ(rowHex(c, 7), "02000000000000000000000000000000");
                 }},
        Scenario{"Iso14443b", "typeb:820DE174", {"Zwyn 2.2", "Plenivox 1.1", "Mifare 0.15e"},
                 {{"t", "030F050000", "50820DE17400000000008171"},
                  {"s", "", "820DE174"},
                  {"t", "010FC2", "C2"},                       // DESELECT: halted
                  {"t", "030F050000", "N"},                    // REQB does not wake it
                  {"t", "030F050008", "50820DE17400000000008171"},  // WUPB does
                  {"t", "0B0F1D820DE17400080100", "?"},        // count and frame disagree
                  {"t", "090F1D820DE17400080100", "00"},       // ATTRIB
                  {"t", "050F50820DE174", "00"},               // HLTB
                  {"t", "01E326", "N"},
                  {"l", "01AA" + kKey, "N"}}},                 // no MIFARE card to log in to
        Scenario{"TypeBOutOfReach", "typeb", {"Mifare 1.0", "Mifare 0.14e/f"},
                 {{"t", "030F050008", "N"}, {"s", "", "N"}}},
        Scenario{"Iso15693Inventory", "iso15693:E004015012345678", {"Plenivox 1.1", "ISO 0.9v"},
                 {{"t", "030A260100", "000078563412500104E0"},
                  {"t", "040A26010877", "N"},                   // 8-bit mask: the UID ends 78h
                  {"t", "040A26010878", "000078563412500104E0"},
                  {"t", "0B0A2220" "78563412500104E0" "05", "0000000000"},   // read block 5
                  {"t", "0F0A2221" "78563412500104E0" "05" "11223344", "00"},
                  {"t", "030A022005", "0011223344"},           // unaddressed read
                  {"t", "030A02201C", "0110"},                 // no block 1Ch
                  {"t", "0B0A2202" "78563412500104E0" "", "?"},
                  {"t", "0A0A2202" "78563412500104E0", "N"},   // stay quiet
                  {"t", "030A260100", "N"},
                  {"s", "", "E004015012345678"}},
                 [](const Card& c) { EXPECT_EQ(rowHex(c, 1).substr(8, 8), "11223344"); }},
        Scenario{"Iso15693OutOfReach", "iso15693", {"Zwyn 2.2", "Mifare 0.15e"},
                 {{"t", "030A260100", "N"}, {"s", "", "N"}}},
        Scenario{"UserPort", "none", {"Zwyn 2.2", "Plenivox 1.0", "Mifare 1.0"},
                 {{"pw", "01", "01"},
                  {"pw", "FF", "FF"},                          // 7F shifted out; the level stays
                  {"pr", "", "01"},
                  {"pw", "85", "85"},
                  {"pw", "00", "00"},
                  {"pr", "", "00"}}}));

TEST(CardJewel, ATagPulledBetweenTwoBytesLeavesNoFrameBehind) {
  ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  ReaderModel m(spec);
  const auto ask = [&](std::string_view command) {
    return answerOf(m.executeUnsplit(std::vector<std::uint8_t>(command.begin(), command.end()), false), false);
  };
  ASSERT_TRUE(m.placeCard(*parseCardSpec("jewel").card));
  EXPECT_EQ(ask("t0001070100000078"), "00");
  m.removeCard();
  EXPECT_EQ(ask("t0001000100000000"), "N");
  // Back in the field, the rest of the frame alone is no command.
  ASSERT_TRUE(m.placeCard(*parseCardSpec("jewel").card));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ask("t0001000100000000"), "00");
  EXPECT_EQ(ask("t00010001000000D0"), "00");
  EXPECT_EQ(ask("t000100012FFFFF43"), "N");
}

TEST(CardUserPort, SevenBitValuesAreShiftedOut) {
  ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  ReaderModel m(spec);
  for (std::string_view command : {"pwFF", "pw01", "pw85"}) {
    m.executeUnsplit(std::vector<std::uint8_t>(command.begin(), command.end()), false);
  }
  EXPECT_EQ(m.userPortSent(), (std::vector<std::uint8_t>{0x7F, 0x05}));
}

struct SpecCase {
  const char* text;
  bool valid;
  const char* type;  // "" for no card
  const char* uid;
};

void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.text; }

class CardSpecs : public ::testing::TestWithParam<SpecCase> {};

TEST_P(CardSpecs, ParseAsTypedOrRefuse) {
  const auto& c = GetParam();
  const auto spec = parseCardSpec(c.text);
  ASSERT_EQ(spec.valid, c.valid) << spec.error;
  if (!c.valid) {
    EXPECT_FALSE(spec.error.empty());
    return;
  }
  if (std::string_view(c.type).empty()) {
    EXPECT_FALSE(spec.card);
    return;
  }
  ASSERT_TRUE(spec.card);
  EXPECT_EQ(spec.card->type, c.type);
  EXPECT_EQ(cardUidText(*spec.card), c.uid);
}

INSTANTIATE_TEST_SUITE_P(Table, CardSpecs,
                         ::testing::Values(SpecCase{"11223344", true, "classic1k", "11223344"},
                                           SpecCase{"04112233445566", true, "classic1k", "04112233445566"},
                                           SpecCase{"classic1k", true, "classic1k", "04A1B2C3"},
                                           SpecCase{"Classic4K:0A0B0C0D", true, "classic4k", "0A0B0C0D"},
                                           SpecCase{"typeb", true, "typeb", "820DE174"},
                                           SpecCase{"iso15693:E0040150AABBCCDD", true, "iso15693", "E0040150AABBCCDD"},
                                           SpecCase{"none", true, "", ""},
                                           SpecCase{"typeb:11223344556677", false, "", ""},
                                           SpecCase{"iso15693:1122", false, "", ""},
                                           SpecCase{"classic1k:", false, "", ""},
                                           SpecCase{"classic1k:1122334G", false, "", ""},
                                           SpecCase{"jewel", true, "jewel", "01020304"},
                                           SpecCase{"Jewel:04112233445566", true, "jewel", "04112233445566"},
                                           SpecCase{"jewel:0102", false, "", ""},
                                           SpecCase{"sparkle", false, "", ""},
                                           SpecCase{"", false, "", ""},
                                           SpecCase{"none:11223344", false, "", ""},
                                           SpecCase{"112233", false, "", ""}));

}  // namespace
}  // namespace tw::sim

// The same cards through the pseudo-terminal: both framings, with the status byte in front of
// binary answers.
namespace tw::sim::test {
namespace {

TEST(CardsOnTheLine, ValueBlockAndActivationInBothFramings) {
  const std::string key = "5D2E91C7A03F";
  {
    SimLine line(oneReader(readerSpec("Plenivox 1.1")));
    ASSERT_TRUE(line.ready());
    line.sim.reader(0).placeCard(*parseCardSpec("classic1k:01020304").card);
    EXPECT_EQ(line.client->ask("t01E326"), "0400");
    line.client->write("l01AA" + key);
    EXPECT_EQ(line.client->readLine(), "L");
    EXPECT_EQ(line.client->ask("wv0400000010"), "00000010");
    EXPECT_EQ(line.client->ask("-0400000001"), "0000000F");
    EXPECT_EQ(line.client->ask("rv04"), "0000000F");
    EXPECT_EQ(line.client->ask("pw7F"), "7F");
  }
  {
    SimLine line(oneReader(readerSpec("Zwyn 2.2", true, 1, 9600, true)));
    ASSERT_TRUE(line.ready());
    line.sim.reader(0).placeCard(*parseCardSpec("classic1k:01020304").card);
    line.client->write(binaryCommand(1, "l", {0x01, 0xAA, 0x5D, 0x2E, 0x91, 0xC7, 0xA0, 0x3F}));
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x04, 'L'}));
    line.client->write(binaryCommand(1, "wv", {0x05, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01, 0x00}));
    line.client->write(binaryCommand(1, "=", {0x05, 0x06}));
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x01, 0x00}));
    line.client->write(binaryCommand(1, "t", {0x01, 0xE3, 0x52}));
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x00, 0x04, 0x00}));
    line.client->write(binaryCommand(1, "rv", {0x06}));  // the ISO frame ended the login
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x05, 'F'}));
    line.sim.reader(0).removeCard();
    line.client->write(binaryCommand(1, "t", {0x01, 0xE3, 0x26}));
    EXPECT_EQ(line.client->readFrame(), (std::vector<std::uint8_t>{0x05, 'N'}));
    const auto card = line.sim.reader(0).card();
    EXPECT_FALSE(card);
  }
}

}  // namespace
}  // namespace tw::sim::test
