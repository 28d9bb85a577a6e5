// The DESFire page's logic against a scripted command layer, in both framings: the data each
// button hands to the layer, the ID lists parsed from answers, the SAM mode buttons and the key
// label, enabling when a reader opens, normalisation and the settings section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pages/desfire/DesfireLogic.h"
#include "session/SettingsSections.h"
#include "sim/CardTypes.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"
#include "tests/support/FakePageContext.h"
#include "tests/support/FixedAnswers.h"
#include "tests/support/ScriptedDesfireLink.h"

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Entry = testing::RecordingLogSink::Entry;

using LinkScript = testing::DesfireScript;
using ScriptedLink = testing::ScriptedDesfireLink;

// Copies each character's byte value, which is how the scripted link records data in ASCII
// framing.
Bytes Chars(std::string_view text) { return {text.begin(), text.end()}; }

// A log entry that holds text and no bytes; it is black unless a colour is given, e.g. the green
// "Tag " and "SAM " remarks or the red no-command message.
Entry Text(std::string_view text, int colour = kLogBlack) { return {std::string(text), {}, colour}; }
// A log entry that holds bytes and no text, as the page logs a binary answer: the payload only,
// with no count byte.
Entry Counted(const Bytes& bytes) { return {{}, bytes, kLogBlack}; }

// Copies the page's list items for one field into owned strings, so that EXPECT_EQ can compare
// them with a vector of expected strings.
std::vector<std::string> ItemsOf(const DesfireLogic& page, std::string_view key) {
  std::vector<std::string> items;
  for (std::string_view item : page.Items(key)) items.emplace_back(item);
  return items;
}

// The test parameter is true for ASCII framing and false for binary framing; every TEST_P below
// runs once in each.
class DesfirePage : public ::testing::TestWithParam<bool> {
 protected:
  // A page on an open serial reader of a family with the DESFire layer, enabled (the reader
  // confirmed the SAM off), with the log and the calls of the opening cleared.
  void SetUp() override { Make(GetParam()); }

  // Both the fake connection and the script get the same framing. The one queued answer (the text
  // "00", or a single zero byte) is what UpdateForReader reads back for its SAM-off query. Without
  // that answer the page would stay disabled and the assertion would fail. Tests may call Make
  // again to get a fresh page with the SAM off.
  void Make(bool ascii) {
    connection_.ascii = ascii;
    script_.ascii = ascii;
    page_ = std::make_unique<DesfireLogic>(context_, std::make_unique<ScriptedLink>(script_));
    if (ascii) {
      script_.Answer("00");
    } else {
      script_.Answer(Bytes{0});
    }
    // This consumes the queued answer. The enabling test shows that only a confirmed SAM off
    // enables the page.
    page_->UpdateForReader();
    ASSERT_TRUE(page_->IsEnabled(DesfireLogic::kLogin));
    // Cleared so that each test sees only the calls and log entries its own presses cause, and not
    // the opening query.
    script_.calls.clear();
    context_.log.entries.clear();
  }

  bool Ascii() const { return script_.ascii; }
  // The same data in the framing of the test: ASCII text or the counted string.
  Bytes Data(std::string_view ascii, const Bytes& counted) const { return Ascii() ? Chars(ascii) : counted; }
  // The script takes the binary answer without its count byte. For example, {3, 'S', 0x91, 0xAE}
  // queues the three bytes 'S', 0x91, 0xAE.
  void AnswerWith(std::string_view ascii, const Bytes& counted) {
    if (Ascii()) {
      script_.Answer(ascii);
    } else {
      script_.Answer(Bytes(counted.begin() + 1, counted.end()));
    }
  }
  // Binary answers are logged as their payload bytes, so the count byte is dropped here as in
  // AnswerWith.
  Entry Logged(std::string_view ascii, const Bytes& counted) const {
    if (Ascii()) return Text(ascii);
    return Counted(Bytes(counted.begin() + 1, counted.end()));
  }
  // Leaving the field is what normalises it (padding, case, command names to indexes), so every
  // Set does both steps, as the user would.
  void Set(std::string_view key, std::string_view text) {
    ASSERT_TRUE(page_->SetField(key, text)) << key;
    page_->LeaveField(key);
  }
  // questions_ is passed to every action run through Press; it was constructed with false.
  ActionResult Press(std::string_view action) { return page_->Run(action, questions_); }

  testing::FakeConnection connection_;
  testing::FakePageContext context_{connection_};
  LinkScript script_;
  testing::FixedAnswers questions_{false};
  std::unique_ptr<DesfireLogic> page_;
};

// The name generator turns the bool parameter into "Ascii" or "Binary" in the test names.
INSTANTIATE_TEST_SUITE_P(Framings, DesfirePage, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ascii" : "Binary"; });

// ---- the data each button hands over ------------------------------------------------------

TEST_P(DesfirePage, ButtonsHandTheirFieldsToTheirOperations) {
  // The operation is the number the scripted link records for the call. counted is the count byte
  // followed by the data bytes.
  struct Case {
    std::string_view action;
    std::vector<std::pair<std::string_view, std::string_view>> fields;
    int operation;
    std::string_view ascii;
    Bytes counted;
  };
  // Fields are normalised before they are sent. AuthKeyNo "1" is left as "01" and joined to the
  // 16-byte key, which gives 17 counted bytes. "12e4" is sent as 12E4. Commands are picked by
  // index ("28"), by name ("Read Data"), or by a name in any case ("sam get version").
  const std::vector<Case> cases{
      {DesfireLogic::kLogin, {{"AuthKeyNo", "1"}, {"AuthData", "00112233445566778899AABBCCDDEEFF"}}, 1,
       "0100112233445566778899AABBCCDDEEFF",
       {17, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}},
      // A SAM key reference is shorter than a key; the count follows the key field.
      {DesfireLogic::kLogin, {{"AuthKeyNo", "02"}, {"AuthData", "00050100"}}, 1, "0200050100",
       {5, 0x02, 0x00, 0x05, 0x01, 0x00}},
      {DesfireLogic::kSelectApp, {{"AppID", "A1B2"}}, 9, "00A1B2", {3, 0x00, 0xA1, 0xB2}},
      {DesfireLogic::kSetFileSettings, {{"FileID", "1"}, {"ComSet", "3"}, {"Access", "12e4"}}, 32, "010312E4",
       {4, 0x01, 0x03, 0x12, 0xE4}},
      {DesfireLogic::kGetAppIds, {}, 8, "", {0}},
      {DesfireLogic::kGetFileIds, {}, 12, "", {0}},
      // "Select Application" from the list uses the same operation as Select App.
      {DesfireLogic::kSend, {{"Command", "28"}, {"Data", "010203"}}, 9, "010203", {3, 0x01, 0x02, 0x03}},
      {DesfireLogic::kSend, {{"Command", "Read Data"}, {"Data", "000000000020"}}, 21, "000000000020",
       {6, 0, 0, 0, 0, 0, 0x20}},
      {DesfireLogic::kSend, {{"Command", "sam get version"}, {"Data", ""}}, 54, "", {0}},
      // An odd number of digits gets a "0" when the field is left.
      {DesfireLogic::kSend, {{"Command", "13"}, {"Data", "ABC"}}, 26, "ABC0", {2, 0xAB, 0xC0}},
  };
  // The page is not rebuilt between cases, so fields from earlier cases stay set unless a case
  // sets them again. Calls are cleared after the fields are set, so the single call checked is the
  // one from the press.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::string(c.ascii));
    for (const auto& [key, text] : c.fields) Set(key, text);
    script_.calls.clear();
    ASSERT_EQ(Press(c.action), ActionResult::kDone);
    ASSERT_EQ(script_.calls.size(), 1u);
    EXPECT_EQ(script_.calls[0], (LinkScript::Call{c.operation, Data(c.ascii, c.counted)}));
  }
}

// tickStops counts how often the page paused the Terminal's poll. Counting from the baseline
// ignores the pauses made while the fixture opened the page.
TEST_P(DesfirePage, EveryAnswerGoesToTheLogAsTheReaderGaveIt) {
  const int pausesBefore = context_.tickStops;
  // Answers are consumed in queue order. Login takes the first and Set File Settings takes the
  // second, so Send finds the queue empty.
  AnswerWith("S91AE", {3, 'S', 0x91, 0xAE});
  Press(DesfireLogic::kLogin);
  AnswerWith("?", {1, '?'});
  Press(DesfireLogic::kSetFileSettings);
  // No answer at all logs nothing.
  Press(DesfireLogic::kSend);
  EXPECT_EQ(context_.log.entries,
            (std::vector<Entry>{Logged("S91AE", {3, 'S', 0x91, 0xAE}), Logged("?", {1, '?'})}));
  // The page's own exchanges keep the Terminal's poll away from the answers.
  EXPECT_FALSE(context_.TickStopped());
  // There are three presses and three pauses: the exchange that got no answer still paused the
  // poll once.
  EXPECT_EQ(context_.tickStops - pausesBefore, 3);
}

// There are 50 commands (indexes 0 to 49, as EachCommandShowsItsHint checks), so "50" selects
// none. The hint then reads "None" and Send only logs the red message.
TEST_P(DesfirePage, SendWithoutACommandSendsNothing) {
  Set("Command", "50");
  EXPECT_FALSE(page_->CommandIndex());
  EXPECT_EQ(page_->DataHint(), "None");
  Press(DesfireLogic::kSend);
  EXPECT_TRUE(script_.calls.empty());
  EXPECT_EQ(context_.log.entries, (std::vector<Entry>{Text(DesfireLogic::kNoCommand, kLogRed)}));
}

// ---- the ID lists -------------------------------------------------------------------------

TEST_P(DesfirePage, ApplicationIdsFollowTheStatusInCompleteGroups) {
  // In an answer, the first byte is the status and each complete three-byte group after it is one
  // application ID. The list always ends with "000000", and the field takes the first item.
  struct Case {
    std::string_view ascii;
    Bytes counted;
    std::vector<std::string> ids;
  };
  // For "00010203AABBCC", the status is 00, the IDs are 010203 and AABBCC, and "000000" follows.
  // In the third case, the trailing AABB is only two bytes, so it is dropped.
  const std::vector<Case> cases{
      {"00010203AABBCC", {7, 0x00, 0x01, 0x02, 0x03, 0xAA, 0xBB, 0xCC}, {"010203", "AABBCC", "000000"}},
      {"00", {1, 0x00}, {"000000"}},
      // An incomplete last ID is no ID.
      {"00010203AABB", {6, 0x00, 0x01, 0x02, 0x03, 0xAA, 0xBB}, {"010203", "000000"}},
      // A status marker holds no IDs; neither does no answer.
      {"S91AE", {3, 'S', 0x91, 0xAE}, {"000000"}},
      {"", {0}, {"000000"}},
      {"00f00001", {4, 0x00, 0xF0, 0x00, 0x01}, {"F00001", "000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ascii));
    // A value is put in the field first, so the test can show that the list's first item replaces
    // it.
    Set("AppID", "123456");
    AnswerWith(c.ascii, c.counted);
    Press(DesfireLogic::kGetAppIds);
    EXPECT_EQ(ItemsOf(*page_, "AppID"), c.ids);
    EXPECT_EQ(page_->Field("AppID"), c.ids.front());
  }
}

// Every byte after the status is one file ID, and no default entry is added. With no IDs, the
// field is left at "00".
TEST_P(DesfirePage, FileIdsAreEveryByteAfterTheStatus) {
  struct Case {
    std::string_view ascii;
    Bytes counted;
    std::vector<std::string> ids;
    std::string text;
  };
  // In ASCII framing, "00000" has status 00 and then three digits; only one full byte of them
  // becomes an ID, so the list is {"00"}, the same as the counted {2, 0x00, 0x00}.
  const std::vector<Case> cases{
      {"0001021F", {4, 0x00, 0x01, 0x02, 0x1F}, {"01", "02", "1F"}, "01"},
      {"00", {1, 0x00}, {}, "00"},
      {"", {0}, {}, "00"},
      {"00000", {2, 0x00, 0x00}, {"00"}, "00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ascii));
    Set("FileID", "7");
    AnswerWith(c.ascii, c.counted);
    Press(DesfireLogic::kGetFileIds);
    EXPECT_EQ(ItemsOf(*page_, "FileID"), c.ids);
    EXPECT_EQ(page_->Field("FileID"), c.text);
  }
}

// Select App keeps the application list but empties the file list. Login, a SAM mode and SAM OFF
// reset both lists and both fields.
TEST_P(DesfirePage, LoginSelectAndTheSamButtonsStartTheListsAgain) {
  AnswerWith("00010203", {4, 0x00, 0x01, 0x02, 0x03});
  Press(DesfireLogic::kGetAppIds);
  AnswerWith("000102", {3, 0x00, 0x01, 0x02});
  Press(DesfireLogic::kGetFileIds);
  ASSERT_EQ(ItemsOf(*page_, "FileID").size(), 2u);

  // No answer is queued, but the list reset happens anyway.
  Press(DesfireLogic::kSelectApp);
  EXPECT_EQ(ItemsOf(*page_, "AppID"), (std::vector<std::string>{"010203", "000000"}));
  EXPECT_TRUE(ItemsOf(*page_, "FileID").empty());
  EXPECT_EQ(page_->Field("FileID"), "00");

  // The order matters. SAM 3, confirmed by the queued answer "03", turns the mode buttons off and
  // SAM OFF on, so the next round can press SAM OFF with a result of kDone.
  for (std::string_view action : {DesfireLogic::kLogin, DesfireLogic::kSam3, DesfireLogic::kSamOff}) {
    SCOPED_TRACE(action);
    AnswerWith("00010203", {4, 0x00, 0x01, 0x02, 0x03});
    Press(DesfireLogic::kGetAppIds);
    Set("FileID", "05");
    AnswerWith("03", {1, 3});
    ASSERT_EQ(Press(action), ActionResult::kDone);
    EXPECT_EQ(ItemsOf(*page_, "AppID"), (std::vector<std::string>{"000000"}));
    EXPECT_EQ(page_->Field("AppID"), "000000");
    EXPECT_EQ(page_->Field("FileID"), "00");
  }
}

// ---- the SAM mode buttons -----------------------------------------------------------------

TEST_P(DesfirePage, ASamModeIsOnOnlyWhenTheReaderAnswersItsNumber) {
  // A mode counts as on only when the answer is exactly one byte equal to the mode number. A
  // letter, a zero, a longer answer or no answer all leave it off.
  struct Case {
    std::string_view action;
    std::uint8_t mode;
    std::string_view ascii;
    Bytes counted;
    bool on;
  };
  const std::vector<Case> cases{
      {DesfireLogic::kSam1, 1, "01", {1, 1}, true},
      {DesfireLogic::kSam2, 2, "02", {1, 2}, true},
      {DesfireLogic::kSam3, 3, "03", {1, 3}, true},
      {DesfireLogic::kSam2, 2, "F", {1, 'F'}, false},
      {DesfireLogic::kSam2, 2, "00", {1, 0}, false},
      {DesfireLogic::kSam2, 2, "0200", {2, 2, 0}, false},
      {DesfireLogic::kSam1, 1, "", {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " answered " + std::string(c.ascii));
    // Each case starts from a new page with the SAM off, so a mode confirmed in one case cannot
    // disable the mode buttons in the next.
    Make(Ascii());
    AnswerWith(c.ascii, c.counted);
    Press(c.action);
    // Mode 2 becomes the digit '2', so the ASCII data is "02" and the counted data is {1, 2}.
    const char digit = static_cast<char>('0' + c.mode);
    EXPECT_EQ(script_.calls,
              (std::vector<LinkScript::Call>{{0, Data(std::string{'0', digit}, {1, c.mode})}}));
    // The label follows the button pressed, confirmed or not.
    EXPECT_EQ(page_->KeyLabel(), DesfireLogic::kSamKeyLabel);
    EXPECT_EQ(page_->SamOn(), c.on);
    EXPECT_EQ(page_->IsEnabled(DesfireLogic::kSamOff), c.on);
    for (std::string_view mode : {DesfireLogic::kSam1, DesfireLogic::kSam2, DesfireLogic::kSam3}) {
      EXPECT_EQ(page_->IsEnabled(mode), !c.on) << mode;
    }
    EXPECT_TRUE(page_->IsEnabled(DesfireLogic::kSend));
    // Unconfirmed cases stop here, since SAM OFF is still disabled for them.
    if (!c.on) continue;

    // Whatever the reader answers, SAM OFF turns the mode buttons back on.
    AnswerWith("F", {1, 'F'});
    Press(DesfireLogic::kSamOff);
    EXPECT_EQ(script_.calls.back(), (LinkScript::Call{0, Data("00", {1, 0})}));
    EXPECT_EQ(page_->KeyLabel(), DesfireLogic::kKeyLabel);
    EXPECT_FALSE(page_->IsEnabled(DesfireLogic::kSamOff));
    EXPECT_TRUE(page_->IsEnabled(DesfireLogic::kSam2));
  }
}

// Outside a SAM mode, Select App logs only the tag's answer, with no remark before it.
TEST_P(DesfirePage, SelectInASamModeAlsoSelectsOnTheSamWithRemarks) {
  Set("AppID", "010203");
  AnswerWith("00", {1, 0x00});
  Press(DesfireLogic::kSelectApp);
  EXPECT_EQ(context_.log.entries, (std::vector<Entry>{Logged("00", {1, 0x00})}));

  AnswerWith("01", {1, 1});
  Press(DesfireLogic::kSam1);
  script_.calls.clear();
  context_.log.entries.clear();
  Set("AppID", "010203");
  AnswerWith("00", {1, 0x00});
  // Two answers are queued: the first is for the tag's select (operation 9) and the second is for
  // the SAM's select (operation 56) with the same data.
  AnswerWith("9000", {2, 0x90, 0x00});
  Press(DesfireLogic::kSelectApp);
  const Bytes data = Data("010203", {3, 1, 2, 3});
  EXPECT_EQ(script_.calls, (std::vector<LinkScript::Call>{{9, data}, {56, data}}));
  EXPECT_EQ(context_.log.entries,
            (std::vector<Entry>{Text("Tag ", kLogGreen), Logged("00", {1, 0x00}), Text("SAM ", kLogGreen),
                                Logged("9000", {2, 0x90, 0x00})}));

  // A SAM that does not answer leaves no remark for the next entry.
  context_.log.entries.clear();
  // Only the tag's answer is queued, so the SAM select gets nothing. No "SAM " entry appears, and
  // no pending remark is left for the next entry.
  AnswerWith("00", {1, 0x00});
  Press(DesfireLogic::kSelectApp);
  EXPECT_EQ(context_.log.pendingRemark, "");
  EXPECT_EQ(context_.log.entries, (std::vector<Entry>{Text("Tag ", kLogGreen), Logged("00", {1, 0x00})}));
}

// ---- enabling -----------------------------------------------------------------------------

TEST(DesfireEnabling, OnlyAConfirmedSamOffOnASerialDesfireReaderEnablesThePage) {
  // asked means the page sent its SAM-off query. enabled also needs that query to be answered with
  // a single zero byte in the connection's framing.
  struct Case {
    std::string name;
    bool open;
    std::int32_t deviceType;
    FirmwareFamily family;
    bool ascii;
    DataBuffer answer;
    bool asked;
    bool enabled;
  };
  // The "binary text" case answers the two characters '0' '0' as counted bytes instead of one zero
  // byte, so the page stays disabled. Mifare and Korvatin families, the PC/SC device type and a
  // closed connection are never asked.
  const std::vector<Case> cases{
      {"zwyn 2.0 ascii", true, kDeviceSerial, FirmwareFamily::Zwyn20, true, TextData("00"), true, true},
      {"zwyn 2.1", true, kDeviceSerial, FirmwareFamily::Zwyn21, true, TextData("00"), true, true},
      {"zwyn 2.2", true, kDeviceSerial, FirmwareFamily::Zwyn22, true, TextData("00"), true, true},
      {"later zwyn 2", true, kDeviceSerial, FirmwareFamily::Zwyn2, true, TextData("00"), true, true},
      {"plenivox 1.0 binary", true, kDeviceSerial, FirmwareFamily::Plenivox10, false, CountedData(Bytes{0}), true,
       true},
      {"later plenivox 1", true, kDeviceSerial, FirmwareFamily::Plenivox1, true, TextData("00"), true, true},
      {"placeholder answer", true, kDeviceSerial, FirmwareFamily::Plenivox1, true, TextData("?"), true, false},
      {"no answer", true, kDeviceSerial, FirmwareFamily::Plenivox1, false, DataBuffer{}, true, false},
      {"binary text", true, kDeviceSerial, FirmwareFamily::Plenivox1, false, CountedData(Chars("00")), true, false},
      {"mifare", true, kDeviceSerial, FirmwareFamily::Mifare1, true, TextData("00"), false, false},
      {"korvatin", true, kDeviceSerial, FirmwareFamily::Korvatin1, true, TextData("00"), false, false},
      {"pc/sc", true, kDeviceMakerPcsc, FirmwareFamily::Plenivox1, false, CountedData(Bytes{0}), false, false},
      {"closed", false, kDeviceSerial, FirmwareFamily::Plenivox1, true, TextData("00"), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeConnection connection;
    connection.open = c.open;
    connection.deviceType = c.deviceType;
    connection.family = c.family;
    connection.ascii = c.ascii;
    testing::FakePageContext context(connection);
    LinkScript script;
    script.ascii = c.ascii;
    // One answer is queued for the query that UpdateForReader may send.
    script.answers.push_back(c.answer);
    DesfireLogic page(context, std::make_unique<ScriptedLink>(script));
    // Before any reader update, SAM OFF starts out disabled.
    EXPECT_FALSE(page.IsEnabled(DesfireLogic::kSamOff));
    page.UpdateForReader();
    if (c.asked) {
      EXPECT_EQ(script.calls, (std::vector<LinkScript::Call>{{0, c.ascii ? Chars("00") : Bytes{1, 0}}}));
      // A query that was sent is followed by exactly one resync and one flush of the link,
      // whatever the answer.
      EXPECT_EQ(script.resyncs, 1);
      EXPECT_EQ(script.flushes, 1);
    } else {
      EXPECT_TRUE(script.calls.empty());
    }
    // SAM OFF stays disabled even on an enabled page, because the SAM is already off. For every
    // action, an empty disabled reason goes together with being enabled.
    for (const ActionSpec& action : page.Actions()) {
      const bool expected = c.enabled && action.name != DesfireLogic::kSamOff;
      EXPECT_EQ(page.IsEnabled(action.name), expected) << action.name;
      EXPECT_EQ(page.DisabledReason(action.name).empty(), expected) << action.name;
    }
    // Nothing is logged when the page switches the SAM off by itself.
    EXPECT_TRUE(context.log.entries.empty());
    testing::FixedAnswers no(false);
    if (!c.enabled) {
      // Running an action on a disabled page does nothing and returns kDisabled.
      EXPECT_EQ(page.Run(DesfireLogic::kSend, no), ActionResult::kDisabled);
    }
  }
}

// A second UpdateForReader queries the SAM off again. The confirming answer "00" turns the SAM
// mode off and resets the application list.
TEST_P(DesfirePage, ReopeningSwitchesTheSamOffAndStartsTheListsAgain) {
  AnswerWith("02", {1, 2});
  Press(DesfireLogic::kSam2);
  ASSERT_TRUE(page_->SamOn());
  AnswerWith("0001020304", {4, 0x00, 0x01, 0x02, 0x03});
  Press(DesfireLogic::kGetAppIds);

  AnswerWith("00", {1, 0});
  page_->UpdateForReader();
  EXPECT_FALSE(page_->IsEnabled(DesfireLogic::kSamOff));
  EXPECT_TRUE(page_->IsEnabled(DesfireLogic::kSam2));
  EXPECT_EQ(ItemsOf(*page_, "AppID"), (std::vector<std::string>{"000000"}));

  // With the connection closed, the update disables every action and gives the reason shown.
  connection_.open = false;
  page_->UpdateForReader();
  EXPECT_FALSE(page_->IsEnabled(DesfireLogic::kSam1));
  EXPECT_EQ(page_->DisabledReason(DesfireLogic::kLogin), "no reader is open");
}

// ---- against the simulated reader, card and SAM --------------------------------------------

class DesfireOnSimulator : public testing::PageOnSimulator,
                           public ::testing::WithParamInterface<testing::Framing> {
 protected:
  // Open places a MIFARE Classic card first; this then places the card parsed from the "desfire"
  // spec in the simulated field.
  void SetUp() override {
    Open("Plenivox 1.1", GetParam());
    sim::CardSpec spec = sim::parseCardSpec("desfire");
    ASSERT_TRUE(spec.valid && spec.card);
    model().placeCard(std::move(*spec.card));
  }
  // The answer as the log shows it: text, or the counted string's bytes as hex.
  std::string LastAnswer() const {
    // A text entry is shown as its text, and a bytes entry as hex. This matches the ASCII and
    // binary expectations below when both are written as text.
    const Entry& entry = context_.log.entries.back();
    return entry.bytes.empty() ? entry.text : ToHex(entry.bytes);
  }
  void Set(DesfireLogic& page, std::string_view key, std::string_view text) {
    ASSERT_TRUE(page.SetField(key, text));
    page.LeaveField(key);
  }
};

INSTANTIATE_TEST_SUITE_P(Framings, DesfireOnSimulator,
                         ::testing::Values(testing::Framing::kAscii, testing::Framing::kBinary),
                         testing::FramingName);

TEST_P(DesfireOnSimulator, ASessionOnTheSimulatedCardAndSam) {
  // This page has no scripted link, so its commands reach the simulated reader through the
  // recording connection.
  DesfireLogic page(context_);
  page.UpdateForReader();
  ASSERT_TRUE(page.IsEnabled(DesfireLogic::kGetAppIds)) << page.DisabledReason(DesfireLogic::kGetAppIds);
  testing::FixedAnswers no(false);

  // The application ID at the start of the data is the one that Get App IDs lists afterwards.
  Set(page, "Command", "Create Application");
  Set(page, "Data", "A1A2A30F02");
  page.Run(DesfireLogic::kSend, no);
  EXPECT_EQ(LastAnswer(), "00");
  page.Run(DesfireLogic::kGetAppIds, no);
  EXPECT_EQ(ItemsOf(page, "AppID"), (std::vector<std::string>{"A1A2A3", "000000"}));

  // Mode 1 is confirmed by the reader; the SAM selects the application as well.
  page.Run(DesfireLogic::kSam1, no);
  // The reader answered "01", so mode 1 is confirmed.
  EXPECT_EQ(LastAnswer(), "01");
  ASSERT_TRUE(page.SamOn());
  context_.log.entries.clear();
  page.Run(DesfireLogic::kSelectApp, no);
  // The four entries are the "Tag " remark, the card's answer, the "SAM " remark and the SAM's
  // answer.
  ASSERT_EQ(context_.log.entries.size(), 4u);
  EXPECT_EQ(context_.log.entries[0], Text("Tag ", kLogGreen));
  EXPECT_EQ(context_.log.entries[2], Text("SAM ", kLogGreen));
  EXPECT_EQ(LastAnswer(), "9000");
  page.Run(DesfireLogic::kSamOff, no);
  EXPECT_EQ(LastAnswer(), "00");

  // SAM OFF started the lists again. A wrong key: the card's authentication error is logged.
  EXPECT_EQ(page.Field("AppID"), "000000");
  Set(page, "AppID", "A1A2A3");
  page.Run(DesfireLogic::kSelectApp, no);
  Set(page, "AuthData", "11111111111111111111111111111111");
  page.Run(DesfireLogic::kLogin, no);
  // The card refuses the all-ones key with the same status in both framings. In binary framing the
  // 'S' shows as its byte value 0x53, which gives "5391AE".
  EXPECT_EQ(LastAnswer(), GetParam() == testing::Framing::kAscii ? "S91AE" : "5391AE");
  Set(page, "AuthData", "00000000000000000000000000000000");
  page.Run(DesfireLogic::kLogin, no);
  EXPECT_EQ(LastAnswer(), "00");

  // A file with its settings, written and read back enciphered.
  Set(page, "FileID", "01");
  Set(page, "ComSet", "03");
  Set(page, "Access", "0000");
  page.Run(DesfireLogic::kSetFileSettings, no);
  for (const auto& [command, data] : std::vector<std::pair<std::string_view, std::string_view>>{
           {"Create Standard Data File", "400000"}, {"Write Data", "000000112233445566778899AABBCCDDEEFF"}}) {
    Set(page, "Command", command);
    Set(page, "Data", data);
    page.Run(DesfireLogic::kSend, no);
    EXPECT_EQ(LastAnswer(), "00") << command;
  }
  page.Run(DesfireLogic::kGetFileIds, no);
  EXPECT_EQ(ItemsOf(page, "FileID"), (std::vector<std::string>{"01"}));
  Set(page, "Command", "Read Data");
  Set(page, "Data", "000000100000");
  page.Run(DesfireLogic::kSend, no);
  // The read answer is compared byte for byte, status included, with what the simulated card
  // holds.
  EXPECT_EQ(LastAnswer(), "00112233445566778899AABBCCDDEEFF00");
  // Every exchange in the session released the poll it paused.
  EXPECT_FALSE(context_.TickStopped());
}

// ---- fields -------------------------------------------------------------------------------

TEST(DesfireFields, LeavingAFieldPadsItAsItsWidthSays) {
  // Widths: AuthKeyNo, FileID and ComSet are 2 digits, AppID is 6, and Access is 4 (so "12345" is
  // cut to "1234"). AuthData is left as typed. Data drops non-hex characters and pads an odd count
  // with "0". A command name becomes its index, and a number stays as typed.
  struct Case {
    std::string_view key;
    std::string_view typed;
    std::string_view left;
  };
  const std::vector<Case> cases{
      {"AuthKeyNo", "5", "05"},   {"AuthKeyNo", "", "00"},      {"AppID", "1", "000001"},
      {"AppID", "", "000000"},    {"FileID", "", "00"},         {"FileID", "f", "0F"},
      {"ComSet", "3", "03"},      {"ComSet", "", "00"},         {"ComSet", "a", "0A"},
      {"Access", "e", "000E"},    {"Access", "", "0000"},       {"Access", "12345", "1234"},
      {"AuthData", "ABC", "ABC"}, {"AuthData", "", ""},         {"Data", "ABC", "ABC0"},
      {"Data", "", ""},           {"Data", "x1y2", "12"},       {"Command", "write data", "30"},
      {"Command", "7", "7"},      {"Command", "Credit", "13"},  {"Command", "77", "77"},
  };
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  // One page serves every case; each case sets the single field it checks.
  DesfireLogic page(context);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + std::string(c.typed));
    ASSERT_TRUE(page.SetField(c.key, c.typed));
    page.LeaveField(c.key);
    EXPECT_EQ(page.Field(c.key), c.left);
  }
}

TEST(DesfireFields, EachCommandShowsItsHint) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  DesfireLogic page(context);
  // The table has 50 entries. Each row below types an index, then checks the hint shown and the
  // operation of the entry that index selects.
  ASSERT_EQ(DesfireLogic::Commands().size(), 50u);
  const std::vector<std::tuple<std::string_view, int, std::string_view>> rows{
      {"0", 31, "None"},
      {"1", 1, "KeyNoTag(1) + KeyPICC(16) / KeyNoTag(1) + AuthMode(1) + KeyNoSAM(1) + KeyV(1) [+ TagUID(7)]"},
      {"17", 10, "None"},
      {"31", 24, "Offset(3) + Records(3) + Data(1-230)"},
      {"34", 60, "EncRndA'(8)"},
      {"49", 61, "Data(1-230) + MAC(4)"},
  };
  for (const auto& [index, operation, hint] : rows) {
    page.SetField("Command", index);
    EXPECT_EQ(page.DataHint(), hint);
    EXPECT_EQ(DesfireLogic::Commands()[*page.CommandIndex()].operation, operation);
  }
}

// The section is written with CRLF line ends, keys in a fixed order, and a blank line at its end.
// The defaults must appear exactly in that form in the stored text.
TEST(DesfireSettings, TheSectionKeepsItsKeyOrderAndDefaults) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  DesfireLogic page(context);
  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(page));
  const std::string defaults =
      "[DESFire]\r\nAuthKeyNo = 00\r\nAuthData = 00000000000000000000000000000000\r\nAppID = 000000\r\n"
      "FileID = 00\r\nComSet = 00\r\nAccess = EEEE\r\nCommand = 0\r\nData = \r\n\r\n";
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);

  // Loading a section sets every field. Command 26 then shows its own hint, and storing writes the
  // loaded Command and Data back unchanged.
  sections.Load("[DESFire]\r\nAuthKeyNo = 03\r\nAuthData = 0102\r\nAppID = 112233\r\nFileID = 04\r\n"
                "ComSet = 03\r\nAccess = 1234\r\nCommand = 26\r\nData = 000000000010\r\n\r\n");
  EXPECT_EQ(page.Field("AuthData"), "0102");
  EXPECT_EQ(page.Field("AppID"), "112233");
  EXPECT_EQ(page.Field("Access"), "1234");
  EXPECT_EQ(page.DataHint(), "Offset(3) + Length(3)");
  EXPECT_NE(sections.Store().find("Command = 26\r\nData = 000000000010\r\n\r\n"), std::string::npos);
  // SetDefaults brings every key back to the default text checked above.
  page.SetDefaults();
  EXPECT_NE(sections.Store().find(defaults), std::string::npos);
}

}  // namespace
}  // namespace tw
