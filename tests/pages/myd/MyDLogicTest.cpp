// The my-d page's logic against a simulated reader with a my-d card, in both framings: the
// exact "as" and "z" data of every command form, the card's answers to whole sessions, the
// fields' normalisation, enabling and the settings section.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pages/common/CommandData.h"
#include "pages/myd/MyDLogic.h"
#include "session/SettingsSections.h"
#include "sim/CardTypes.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using Call = testing::RecordingConnection::Call;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The UID the simulated my-d card answers to; addressed commands that name kOtherUid get no answer
// from it.
constexpr std::string_view kCardUid = "E005101122334455";
constexpr std::string_view kOtherUid = "E005109999999999";

class MyDOnSimulator : public PageOnSimulator {
 protected:
  // Opens the simulated reader with the given firmware and framing, then places a fresh my-d card
  // from the "myd" spec in its field.
  void OpenWithCard(Framing framing, std::string_view version = "Plenivox 1.1") {
    Open(std::string(version), framing);
    sim::CardSpec spec = sim::parseCardSpec("myd");
    ASSERT_TRUE(spec.valid && spec.card);
    model().placeCard(std::move(*spec.card));
  }

  // Sets the fields as typed and left.
  static void Set(MyDLogic& page, const Fields& fields) {
    // Each field is set and then left, so the leave-time normalisation runs just as it would for a
    // typed entry.
    for (const auto& [key, text] : fields) {
      ASSERT_TRUE(page.SetField(key, text)) << key;
      page.LeaveField(key);
    }
  }

  // A one-character answer of the reader as the Terminal's poll shows it.
  static std::string Marker(Framing framing, char marker) {
    // In ASCII framing the marker appears as itself, and in binary framing as its byte in hex, so
    // 'F' becomes "46".
    return framing == Framing::kAscii ? std::string(1, marker) : ToHex(std::vector<std::uint8_t>{std::uint8_t(marker)});
  }
};

class MyDFrames : public MyDOnSimulator, public ::testing::WithParamInterface<Framing> {};

// One command form: the fields to set, the expected ASCII text, and the binary bytes, whose first
// byte counts the bytes that follow it.
struct FrameCase {
  std::string name;
  Fields fields;
  std::string ascii;
  std::vector<std::uint8_t> counted;
};

TEST_P(MyDFrames, SendBuildsTheCardCommandOfEveryForm) {
  const Framing framing = GetParam();
  OpenWithCard(framing);
  // In every form the first data byte counts what follows the flags byte; for example,
  // "0320102000" is 03, flags 20, command 10 and address 2000, which is three bytes after the
  // flags. The flags are 20 for plain commands, A0 with MAC and C0 when addressed with MAC.
  const std::vector<FrameCase> cases{
      {"read at 2000 without UID or MAC", {}, "0320102000", {5, 3, 0x20, 0x10, 0x00, 0x20}},
      // Halt always carries the data byte 00, whatever Data holds.
      {"halt", {{"Command", "0"}, {"Data", "1234"}}, "042050200000", {6, 4, 0x20, 0x50, 0x00, 0x20, 0x00}},
      {"restricted write with access bytes",
       {{"Command", "2"}, {"Data", "A1B2C3D40102"}},
       "09200020" "00A1B2C3D40102",
       {11, 9, 0x20, 0x00, 0x00, 0x20, 0xA1, 0xB2, 0xC3, 0xD4, 0x01, 0x02}},
      {"write with MAC: flags A0h",
       {{"Command", "4"}, {"useMAC", "1"}, {"Data", "0102030405060708"}},
       "0BA030" "2000" "0102030405060708",
       {13, 11, 0xA0, 0x30, 0x00, 0x20, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"addressed with MAC: flags C0h and the UID",
       {{"AdressedMode", "1"}, {"UID", std::string(kCardUid)}, {"useMAC", "1"}, {"Command", "1"}},
       "0BC0" "E005101122334455" "10" "2000",
       {13, 11, 0xC0, 0xE0, 0x05, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55, 0x10, 0x00, 0x20}},
      {"a UID outside addressed mode stays out",
       {{"UID", std::string(kCardUid)}}, "0320102000", {5, 3, 0x20, 0x10, 0x00, 0x20}},
      // Both address bytes go out, high byte first in ASCII and low byte first in binary.
      {"a two-digit block is address 0020h",
       {{"Page", "20"}}, "0320100020", {5, 3, 0x20, 0x10, 0x20, 0x00}},
      {"a three-digit block is address 0200h",
       {{"Page", "200"}}, "0320100200", {5, 3, 0x20, 0x10, 0x00, 0x02}},
      {"an odd Data gets a 0 appended",
       {{"Command", "6"}, {"Data", "123"}}, "05209020001230", {7, 5, 0x20, 0x90, 0x00, 0x20, 0x12, 0x30}},
  };
  for (const FrameCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh page, so no field from an earlier row leaks into this one.
    MyDLogic page(context_);
    page.UpdateForReader();
    Set(page, row.fields);
    // Only the calls made by this Run are compared.
    connection_.calls.clear();
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page.Run("send", yes), ActionResult::kDone) << page.DisabledReason("send");
    // Exactly one "send" named "z" is made, and its data takes the framing's shape: ASCII text or
    // the counted bytes.
    EXPECT_EQ(connection_.calls, (std::vector<Call>{{"send", "z", Data(framing, row.ascii, row.counted)}}));
    // The card's answer is taken before the next row sends its own command.
    CollectAnswer();
  }
}

TEST_P(MyDFrames, AuthenticateSelectsFirstUnlessAddressed) {
  const Framing framing = GetParam();
  OpenWithCard(framing);
  MyDLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  // These are the default authentication bytes, the same as the AuthData default in the settings
  // section.
  const std::vector<std::uint8_t> auth{0x65, 0x17, 0x14, 0x99, 0x36, 0x42, 0x17, 0x72, 0x26, 0x32, 0x38, 0x97};

  ASSERT_EQ(page.Run("authenticate", yes), ActionResult::kDone);
  // 13 bytes follow the count: the flags byte 20 and the twelve authentication bytes.
  std::vector<std::uint8_t> counted{13, 0x20};
  counted.insert(counted.end(), auth.begin(), auth.end());
  // Unaddressed authentication first selects a card with empty data, then sends "as".
  EXPECT_EQ(connection_.calls, (std::vector<Call>{{"transceive", "select", Data(framing, "", {0})},
                                                  {"send", "as", Data(framing, "20651714993642177226323897", counted)}}));
  EXPECT_EQ(CollectAnswer(), "00");

  // Addressed: no select; the card is named by its UID after the flags.
  Set(page, {{"AdressedMode", "1"}, {"UID", std::string(kCardUid)}});
  connection_.calls.clear();
  ASSERT_EQ(page.Run("authenticate", yes), ActionResult::kDone);
  // 21 = the flags byte 40 + eight UID bytes + twelve authentication bytes.
  counted = {21, 0x40, 0xE0, 0x05, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55};
  counted.insert(counted.end(), auth.begin(), auth.end());
  EXPECT_EQ(connection_.calls,
            (std::vector<Call>{{"send", "as", Data(framing, "40E005101122334455651714993642177226323897", counted)}}));
  EXPECT_EQ(CollectAnswer(), "00");
}

struct Step {
  std::string action;
  Fields fields;
  std::string answer;  // hex bytes, or one marker character
};

TEST_P(MyDFrames, TheCardAnswersWholeSessions) {
  const Framing framing = GetParam();
  const std::string page2000 = "6D792D6400000000";  // "my-d"
  // The restricted write ANDs the page with the new bytes, so 6D792D64 with FF0F00FF becomes
  // 6D090064 (79 & 0F = 09). Write byte with 0741 puts 41 at byte 07, the last byte of the page,
  // as the reread shows.
  const std::vector<std::pair<std::string, std::vector<Step>>> sessions{
      {"a plain read needs no authentication", {{"send", {}, page2000}}},
      {"a write needs one", {{"send", {{"Command", "4"}, {"Data", "01020304050607080000"}}, "F"}}},
      {"a MAC read needs one", {{"send", {{"useMAC", "1"}}, "F"}}},
      {"write and read back",
       {{"authenticate", {}, "00"},
        {"send", {{"Command", "4"}, {"Data", "01020304050607080000"}}, "00"},
        {"send", {{"Command", "1"}, {"Data", ""}}, "0102030405060708"}}},
      {"write and reread with MAC at 2001",
       {{"authenticate", {}, "00"},
        {"send", {{"Command", "5"}, {"useMAC", "1"}, {"Page", "2001"}, {"Data", "1112131415161718"}},
         "1112131415161718"}}},
      {"restricted write only clears bits",
       {{"authenticate", {}, "00"},
        {"send", {{"Command", "3"}, {"Data", "FF0F00FF0000"}}, "6D090064" "00000000"}}},
      {"write byte", {{"authenticate", {}, "00"},
                      {"send", {{"Command", "6"}, {"Data", "0741"}}, "00"},
                      {"send", {{"Command", "1"}, {"Data", ""}}, "6D792D6400000041"}}},
      {"a write of the wrong length is refused",
       {{"authenticate", {}, "00"}, {"send", {{"Command", "4"}, {"Data", "0102"}}, "F"}}},
      {"a page outside the card is refused",
       {{"authenticate", {}, "00"}, {"send", {{"Page", "3000"}}, "F"}}},
      {"key page 00 is no key", {{"authenticate", {{"AuthData", "001714993642177226323897"}}, "F"}}},
      {"halt silences the card until the next select",
       {{"send", {{"Command", "0"}}, "00"}, {"send", {{"Command", "1"}}, "N"},
        {"authenticate", {}, "00"}, {"send", {{"Command", "1"}}, page2000}}},
      {"addressed mode answers only to its own UID",
       {{"send", {{"AdressedMode", "1"}, {"UID", std::string(kOtherUid)}}, "N"},
        {"send", {{"UID", std::string(kCardUid)}}, page2000},
        {"authenticate", {{"UID", std::string(kOtherUid)}}, "N"},
        {"authenticate", {{"UID", std::string(kCardUid)}}, "00"},
        {"send", {{"Command", "4"}, {"useMAC", "1"}, {"Data", "A0A1A2A3A4A5A6A7"}}, "00"}}},
  };
  for (const auto& [name, steps] : sessions) {
    SCOPED_TRACE(name);
    // Each session gets a freshly opened reader and card, so authentication, halt state and
    // written data never carry over from one session to the next.
    OpenWithCard(framing);
    MyDLogic page(context_);
    page.UpdateForReader();
    // The plain commands go to the selected card.
    DataBuffer answer{};
    // The select is built from an empty CommandData in the connection's framing, so it carries no
    // data.
    connection_.Transceive("select", CommandData(manager_.IsAscii()).Build(), answer);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.action);
      Set(page, step.fields);
      testing::FixedAnswers yes(true);
      ASSERT_EQ(page.Run(step.action, yes), ActionResult::kDone);
      // A one-character answer is a reader marker, shown per framing by Marker; longer answers are
      // compared as hex.
      const std::string expected = step.answer.size() == 1 ? Marker(framing, step.answer[0]) : step.answer;
      EXPECT_EQ(CollectAnswer(), expected);
    }
    // TearDown is called by hand so that the next session's OpenWithCard starts from a closed
    // reader.
    TearDown();
  }
}

// Every MyDFrames test runs twice, once per framing, and FramingName names each run.
INSTANTIATE_TEST_SUITE_P(BothFramings, MyDFrames, ::testing::Values(Framing::kAscii, Framing::kBinary),
                         testing::FramingName);

TEST(MyDFields, LeavingAFieldNormalisesIt) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  // AuthData is left-padded with zeros to 24 hex digits. Data gets a trailing 0 when odd and is
  // cut to 20 digits. UID is left-padded to 16, and a one-digit Page gets a leading 0 while three
  // or four digits stay. Non-hex characters are dropped and letters are upper-cased.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      // Twelve authentication bytes; an emptied field gets the other key's data.
      {"AuthData", "", "00" "3815813186478727454954"},
      {"AuthData", "ABC", "000000000000000000000ABC"},
      {"AuthData", "651714993642177226323897", "651714993642177226323897"},
      {"Data", "123", "1230"},
      {"Data", "", ""},
      {"UID", "", ""},
      {"UID", "1234", "0000000000001234"},
      {"Page", "5", "05"},
      {"Page", "200", "200"},
      {"Page", "2000", "2000"},
      // Texts from a file or the command line: what the field would show.
      {"Data", "ab-cd", "ABCD"},
      {"Data", "0102030405060708090A0B0C", "0102030405060708090A"},
      {"Command", "12", "12"},
  };
  for (const auto& [key, typed, left] : cases) {
    SCOPED_TRACE(key + "=" + typed);
    // Only fields are set and read here, so the fake connection is enough.
    MyDLogic page(context);
    page.SetField(key, typed);
    page.LeaveField(key);
    EXPECT_EQ(page.Field(key), left);
  }
}

TEST(MyDFields, TheHintFollowsTheCommandAndTheMacBox) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  MyDLogic page(context);
  // With the default command 1 and no MAC, the hint reads "Data: None".
  EXPECT_EQ(page.DataHint(), "Data: None");
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"0", "0", "Data: None ... Only for ISO14443"},
      {"2", "0", "Data: data(4) + access(2)"},
      {"3", "1", "Data: data(4)"},
      {"4", "0", "Data: data(8) + access(2)"},
      {"5", "1", "Data: data(8)"},
      {"6", "1", "Data: address(1) + data(1) ... Only for ISO15693"},
      {"7", "0", ""},
  };
  // Command "7" gets no hint at all; it is the same index that the send test treats as outside the
  // list.
  for (const auto& [command, mac, hint] : cases) {
    page.SetField("Command", command);
    page.SetField("useMAC", mac);
    EXPECT_EQ(page.DataHint(), hint) << command << " MAC " << mac;
  }
  // The UID field is editable only in addressed mode.
  EXPECT_FALSE(page.FieldEnabled("UID"));
  page.SetField("AdressedMode", "1");
  EXPECT_TRUE(page.FieldEnabled("UID"));
}

TEST_F(MyDOnSimulator, ACommandIndexOutsideTheListSendsNothing) {
  OpenWithCard(Framing::kAscii);
  MyDLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  // Each index is out of range, negative, not a number or empty. For each one, Run still reports
  // kDone but sends nothing and logs a single red kNoCommand line.
  for (const std::string index : {"7", "-1", "x", ""}) {
    SCOPED_TRACE(index);
    page.SetField("Command", index);
    connection_.calls.clear();
    context_.log.entries.clear();
    EXPECT_EQ(page.Run("send", yes), ActionResult::kDone);
    EXPECT_TRUE(connection_.calls.empty());
    EXPECT_EQ(context_.log.entries,
              (std::vector<testing::RecordingLogSink::Entry>{{std::string(MyDLogic::kNoCommand), {}, kLogRed}}));
  }
}

TEST_F(MyDOnSimulator, OnlyPlenivox1FirmwareEnablesThePage) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"Plenivox 1.0", true}, {"Plenivox 1.1", true}, {"Zwyn 2.2", false}, {"Mifare 1.0", false}, {"ISO 0.9v", false}};
  for (const auto& [version, enabled] : cases) {
    SCOPED_TRACE(version);
    OpenWithCard(Framing::kAscii, version);
    MyDLogic page(context_);
    page.UpdateForReader();
    EXPECT_EQ(page.IsEnabled("authenticate"), enabled) << page.DisabledReason("authenticate");
    EXPECT_EQ(page.IsEnabled("send"), enabled);
    TearDown();
  }
  // A PC/SC device disables the page without any reader: the reason names PC/SC, and Run refuses
  // without calling the connection.
  testing::FakeConnection pcsc;
  pcsc.deviceType = kDeviceMakerPcsc;
  testing::FakePageContext context(pcsc);
  MyDLogic page(context);
  page.UpdateForReader();
  EXPECT_NE(page.DisabledReason("send").find("PC/SC"), std::string::npos);
  testing::FixedAnswers yes(true);
  EXPECT_EQ(page.Run("authenticate", yes), ActionResult::kDisabled);
  EXPECT_TRUE(pcsc.calls.empty());
}

TEST(MyDSettings, TheSectionKeepsItsKeyOrderAndDefaults) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  MyDLogic page(context);
  SettingsSections sections;
  // Attach hooks the page's section into the settings; the test then checks the exact text,
  // including CRLF line ends and the blank line after the section.
  ASSERT_TRUE(sections.Attach(page));
  const std::string defaults =
      "[MyD-S]\r\nUID = \r\nAdressedMode = 0\r\nuseMAC = 0\r\nAuthData = 651714993642177226323897\r\n"
      "Command = 1\r\nPage = 2000\r\nData = \r\n\r\n";
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);

  // Loading sets the page's fields from the section text, and SetDefaults then brings the stored
  // text back to the defaults.
  sections.Load("[MyD-S]\r\nUID = E005101122334455\r\nAdressedMode = 1\r\nuseMAC = 1\r\nAuthData = 01\r\n"
                "Command = 5\r\nPage = 2003\r\nData = 0A\r\n\r\n");
  EXPECT_EQ(page.Field("UID"), "E005101122334455");
  EXPECT_EQ(page.Field("AdressedMode"), "1");
  EXPECT_EQ(page.Field("Command"), "5");
  EXPECT_EQ(page.Field("Page"), "2003");
  page.SetDefaults();
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);
}

}  // namespace
}  // namespace tw
