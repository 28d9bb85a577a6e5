// The Jewel page's logic against a simulated Jewel tag in both framings: the frames and their
// CRCs, the byte-by-byte requests, Get UID, the answers of the memory commands, enabling, the
// settings section, and answers of the wrong shape or a tag pulled half-way through a frame.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pages/jewel/JewelLogic.h"
#include "session/SettingsSections.h"
#include "sim/CardTypes.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/ForwardingConnection.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using testing::SteppedConnection;
using Call = testing::RecordingConnection::Call;
using Frame = JewelLogic::Frame;

using Entries = std::vector<testing::RecordingLogSink::Entry>;

// The log lines of errors, in red.
Entries Errors(std::vector<std::string> texts) {
  // The expected log entries are given no bytes and the red colour, one entry per text, in order.
  Entries entries;
  for (std::string& text : texts) entries.push_back({std::move(text), {}, kLogRed});
  return entries;
}

// The frame is parsed two hex digits per byte, so the string must cover every byte of the
// fixed-size Frame. The frames used here have 18 digits, which is nine bytes.
Frame FrameOf(std::string_view hex) {
  Frame frame{};
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = HexPairValue(hex.substr(2 * i, 2));
  return frame;
}

// ---- frames ----------------------------------------------------------------------------------

struct FrameCase {
  std::string action;
  std::string uid;
  std::string add;
  std::string data;
  // The rows show the layout: command byte, Add, Data, four UID bytes, then two CRC bytes. Read
  // ignores Data, Read All ignores Add and Data, and RID ignores all three.
  std::string frame;  // hex, CRC low byte first
};

TEST(JewelFrames, EachButtonBuildsItsFrameWithTheTypeBCrc) {
  const std::vector<FrameCase> cases{
      {"get-uid", "01020304", "08", "AB", "78000000000000D043"},   // RID names no tag
      {"read", "01020304", "08", "", "01080001020304B2F7"},
      {"read", "01020304", "8", "FF", "01080001020304B2F7"},      // data is not sent by Read
      {"read-all", "01020304", "08", "AB", "000000010203043F49"},
      {"write-e", "01020304", "08", "AB", "5308AB01020304EE1F"},
      {"write-e", "01020304", "08", "", "53080001020304" "C6B2"},  // empty Data is 00h
      {"write-ne", "01020304", "70", "02", "1A70020102030428C6"},
      // Digits the UID lacks count as 0; an odd last digit is that digit's value.
      {"read", "0102", "08", "", "01080001020000FE9B"},
      {"read", "0102030", "08", "", "01080001020300" "96B1"},
  };
  // One page serves all rows. Each row sets UID, Add and Data, so nothing carries over between
  // rows.
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  JewelLogic page(context);
  for (const FrameCase& row : cases) {
    SCOPED_TRACE(row.action + " " + row.uid + " " + row.add + " " + row.data);
    page.SetField("UID", row.uid);
    // Add is read as a hex value. "8" and "08" give the same frame, as the two read rows show.
    page.SetField("Add", row.add);
    page.SetField("Data", row.data);
    EXPECT_EQ(ToHex(page.FrameOf(row.action)), row.frame);
  }
}

// Each frame byte goes out as its own eight-byte request, with the frame byte last. The leading
// bytes depend on the position, so first, middle and last requests differ. ASCII gives 16 hex
// digits and binary gives the same eight bytes.
TEST(JewelFrames, ByteRequestsCarryTheByteInItsPlaceOfTheFrame) {
  using Position = JewelLogic::BytePosition;
  EXPECT_EQ(JewelLogic::ByteRequest(true, 0x78, Position::kFirst).Text(), "0001070100000078");
  EXPECT_EQ(JewelLogic::ByteRequest(true, 0x00, Position::kMiddle).Text(), "0001000100000000");
  EXPECT_EQ(JewelLogic::ByteRequest(true, 0x43, Position::kLast).Text(), "000100012FFFFF43");
  EXPECT_EQ(JewelLogic::ByteRequest(false, 0xD0, Position::kMiddle).Bytes(),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD0}));
  EXPECT_EQ(JewelLogic::ByteRequest(false, 0x43, Position::kLast).Bytes(),
            (std::vector<std::uint8_t>{0x00, 0x01, 0x00, 0x01, 0x2F, 0xFF, 0xFF, 0x43}));
}

// ---- against the simulated tag -----------------------------------------------------------------

class JewelOnSimulator : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {
 protected:
  // The tag's UID 01020304 is what the later tests expect in the UID field and set for the memory
  // commands.
  void OpenWithTag(std::string version = "Plenivox 1.1") {
    Open(std::move(version), GetParam());
    model().placeCard(*sim::parseCardSpec("jewel:01020304").card);
  }

  // The request of one byte as the page hands it over.
  std::vector<std::uint8_t> Request(std::uint8_t byte, JewelLogic::BytePosition position) const {
    const CommandData data = JewelLogic::ByteRequest(GetParam() == Framing::kAscii, byte, position);
    if (GetParam() == Framing::kAscii) return testing::RecordingConnection::Bytes(data.Text());
    std::vector<std::uint8_t> counted{static_cast<std::uint8_t>(data.Bytes().size())};
    counted.insert(counted.end(), data.Bytes().begin(), data.Bytes().end());
    return counted;
  }

  // The calls a frame makes: bytes 0..7 waited for, byte 8 handed on (or, for RID, waited for).
  std::vector<Call> FrameCalls(const Frame& frame, bool lastWaited) const {
    using Position = JewelLogic::BytePosition;
    // One "transfer data" call is made per frame byte, with the first, middle and last positions.
    // Each call is a transceive except the last. The last is a send unless lastWaited, which RID
    // needs because the page reads its answer itself.
    std::vector<Call> calls;
    for (std::size_t i = 0; i < frame.size(); ++i) {
      const bool last = i + 1 == frame.size();
      const Position position = i == 0 ? Position::kFirst : last ? Position::kLast : Position::kMiddle;
      calls.push_back({last && !lastWaited ? "send" : "transceive", "transfer data", Request(frame[i], position)});
    }
    return calls;
  }

  // Page() refreshes enabling each time it is fetched, because page_ is built with context_ before
  // any reader is opened.
  JewelLogic& Page() {
    page_.UpdateForReader();
    return page_;
  }

  JewelLogic page_{context_};
  // The answers source is built with false and shared by every Run in the fixture.
  testing::FixedAnswers answers_{false};
};

// Get UID makes one REQA transceive with empty data, followed by the nine RID byte calls, all
// waited for. The UID is filled without logging. The tick is stopped at least once and started
// again as often as it was stopped.
TEST_P(JewelOnSimulator, GetUidAsksForAnAtqaThenSendsRidAndFillsTheUid) {
  OpenWithTag();
  JewelLogic& page = Page();
  EXPECT_EQ(page.Run("get-uid", answers_), ActionResult::kDone) << page.DisabledReason("get-uid");
  EXPECT_EQ(page.Field("UID"), "01020304");
  EXPECT_TRUE(context_.log.entries.empty());
  std::vector<Call> expected{{"transceive", "ISO ReqA", Data(GetParam(), "", {0})}};
  const auto rid = FrameCalls(FrameOf("78000000000000D043"), true);
  expected.insert(expected.end(), rid.begin(), rid.end());
  EXPECT_EQ(connection_.calls, expected);
  EXPECT_EQ(context_.tickStops, context_.tickStarts);
  EXPECT_GT(context_.tickStops, 0);
}

struct MemoryCase {
  std::string action;
  std::string add;
  std::string data;
  std::string answer;  // what the Terminal's poll collects: status 00h, then the tag's answer
};

// The memory commands end the frame with a send, so the tag's answer is collected by the
// Terminal's poll rather than by the page. The rows run in order against the same tag.
TEST_P(JewelOnSimulator, MemoryCommandsLeaveTheTagsAnswerToTheTerminal) {
  const std::vector<MemoryCase> cases{
      {"read", "08", "", "0008E1"},
      {"write-e", "0C", "", "000C00"},   // empty Data writes 00h
      {"write-e", "08", "AB", "0008AB"},
      {"write-ne", "08", "04", "0008AF"},
      {"read", "8", "", "0008AF"},       // Add 8 is 08h
      {"read-all", "", "", "001148" "0102030400000000" "AF100E00" + std::string(216, '0')},
      {"write-e", "00", "11", "N"},      // block 0 is read-only: no answer from the tag
  };
  OpenWithTag();
  JewelLogic& page = Page();
  page.SetField("UID", "01020304");
  for (const MemoryCase& row : cases) {
    SCOPED_TRACE(row.action + " " + row.add);
    connection_.calls.clear();
    page.SetField("Add", row.add);
    page.SetField("Data", row.data);
    EXPECT_EQ(page.Run(row.action, answers_), ActionResult::kDone);
    EXPECT_EQ(connection_.calls, FrameCalls(page.FrameOf(row.action), false));
    // In binary framing the refusal arrives as its byte, so it is collected as "4E" instead of
    // "N".
    EXPECT_EQ(CollectAnswer(), GetParam() == Framing::kAscii || row.answer != "N" ? row.answer : "4E");
  }
  EXPECT_TRUE(context_.log.entries.empty());
}

// With a UID the tag does not have, all nine frame bytes still go out. Read asks for no REQA, so
// there are exactly nine calls, and only the reader's refusal is collected.
TEST_P(JewelOnSimulator, AWrongUidGetsTheReadersErrorAnswerOnly) {
  OpenWithTag();
  JewelLogic& page = Page();
  page.SetField("UID", "01020305");
  EXPECT_EQ(page.Run("read", answers_), ActionResult::kDone);
  EXPECT_EQ(CollectAnswer(), GetParam() == Framing::kAscii ? "N" : "4E");
  EXPECT_EQ(connection_.calls.size(), 9u);
}

// No Jewel tag is placed. On the first run REQA is answered but RID is not, so the RID error is
// logged and the UID keeps its old text.
TEST_P(JewelOnSimulator, WithoutATagGetUidStopsAtRequestA) {
  Open("Zwyn 2.2", GetParam());  // a MIFARE card in the field answers REQA but not RID
  JewelLogic& page = Page();
  page.SetField("UID", "CAFE0000");
  EXPECT_EQ(page.Run("get-uid", answers_), ActionResult::kDone);
  EXPECT_EQ(page.Field("UID"), "CAFE0000");
  EXPECT_EQ(context_.log.entries, Errors({"Error with RID command!"}));

  // With the card removed, REQA itself fails. Get UID then stops after its single call and logs
  // the REQA error.
  model().removeCard();
  connection_.calls.clear();
  context_.log.entries.clear();
  EXPECT_EQ(page.Run("get-uid", answers_), ActionResult::kDone);
  EXPECT_EQ(context_.log.entries, Errors({std::string(JewelLogic::kRequestAError)}));
  EXPECT_EQ(connection_.calls.size(), 1u);
}

// The stepped connection calls `before` ahead of each call, passing a running count. Removing the
// card at count pullAt makes that call the last one, so pullAt + 1 calls are recorded, and the
// last is a failed transceive.
TEST_P(JewelOnSimulator, ATagPulledBetweenTwoBytesEndsTheFrameWithTheStepsError) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"get-uid", "Error with RID command!"},
      {"read", "Error with Read command!"},
      {"read-all", "Error with Read All command!"},
      {"write-e", "Error with Write-E command!"},
      {"write-ne", "Error with Write-NE command!"},
  };
  OpenWithTag();
  SteppedConnection stepped(connection_);
  testing::FakePageContext context(stepped);
  JewelLogic page(context);
  page.UpdateForReader();
  page.SetField("UID", "01020304");
  for (const auto& [action, error] : cases) {
    SCOPED_TRACE(action);
    // The tag is placed again each row because the previous row pulled it.
    model().placeCard(*sim::parseCardSpec("jewel:01020304").card);
    connection_.calls.clear();
    context.log.entries.clear();
    // The tag leaves before the frame's fourth byte (get-uid: REQA comes first).
    const int pullAt = action == "get-uid" ? 4 : 3;
    int steps = 0;
    stepped.before = [&](int) {
      if (steps++ == pullAt) model().removeCard();
    };
    EXPECT_EQ(page.Run(action, answers_), ActionResult::kDone);
    // Clearing the hook drops its reference to steps, which ends with this loop iteration.
    stepped.before = nullptr;
    EXPECT_EQ(context.log.entries, Errors({error}));
    // Nothing after the failed byte.
    EXPECT_EQ(connection_.calls.size(), static_cast<std::size_t>(pullAt + 1));
    EXPECT_EQ(connection_.calls.back().kind, "transceive");
  }
}

// Only the bytes after counted's first element become the replacement answer, through subspan(1).
struct AnswerCase {
  const char* name;
  int step;                    // 0 REQA, 1..9 the RID frame's bytes
  std::string ascii;           // the answer put in place of the reader's
  std::vector<std::uint8_t> counted;
  std::string error;           // empty: the UID is filled
  std::string uid;
};

// Each row swaps exactly one answer of Get UID at its step. The UID is cleared first, so a filled
// UID shows that the page accepted the sequence. In binary, "RID not hex" is real bytes CA FE BA
// BE and fills the UID. Lower-case hex digits are accepted and shown in upper case.
TEST_P(JewelOnSimulator, AnswersOfTheWrongShapeAreJudgedWithoutReadingPastThem) {
  const bool ascii = GetParam() == Framing::kAscii;
  const std::string ridError(JewelLogic::kRidError);
  const std::string reqAError(JewelLogic::kRequestAError);
  const std::vector<AnswerCase> cases{
      {"REQA silent", 0, "", {0}, reqAError, ""},
      {"REQA refused", 0, "N", {1, 'N'}, reqAError, ""},
      {"REQA of one character", 0, "0", {3, 0x00, 0x00, 0x0C}, "", "01020304"},
      {"REQA second character 2", 0, "N2", {2, 0x0C, 0x00}, "", "01020304"},
      // A one-byte answer that is not status 00h is a byte the reader did not take.
      {"byte refused", 4, "N", {1, 'N'}, ridError, ""},
      {"byte of one character", 4, "0", {1, 0x00}, "", "01020304"},
      {"byte silent", 4, "", {0}, ridError, ""},
      {"RID silent", 9, "", {0}, ridError, ""},
      {"RID of one character", 9, "0", {1, 0x00}, ridError, ""},
      {"RID too short", 9, "0011480102", {5, 0x00, 0x11, 0x48, 0x01, 0x02}, ridError, ""},
      {"RID too long", 9, "001148010203040506", {8, 0x00, 0x11, 0x48, 1, 2, 3, 4, 5}, ridError, ""},
      {"RID refused", 9, "N", {1, 'N'}, ridError, ""},
      {"RID not hex", 9, "00114801020X04", {7, 0x00, 0x11, 0x48, 0xCA, 0xFE, 0xBA, 0xBE}, ascii ? ridError : "",
       ascii ? "" : "CAFEBABE"},
      {"RID lower case", 9, "001148abcdef01", {7, 0x00, 0x11, 0x48, 0xAB, 0xCD, 0xEF, 0x01}, "", "ABCDEF01"},
  };
  OpenWithTag();
  SteppedConnection stepped(connection_);
  testing::FakePageContext context(stepped);
  JewelLogic page(context);
  page.UpdateForReader();
  for (const AnswerCase& row : cases) {
    SCOPED_TRACE(row.name);
    page.SetField("UID", "");
    context.log.entries.clear();
    int steps = 0;
    // steps counts every call, so only the call at row.step has its answer replaced.
    stepped.replace = [&](int, DataBuffer& answer) {
      if (steps++ != row.step) return;
      answer = ascii ? TextData(row.ascii) : CountedData(std::span(row.counted).subspan(1));
    };
    EXPECT_EQ(page.Run("get-uid", answers_), ActionResult::kDone);
    EXPECT_EQ(context.log.entries, row.error.empty() ? Entries{} : Errors({row.error}));
    EXPECT_EQ(page.Field("UID"), row.uid);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFramings, JewelOnSimulator,
                         ::testing::Values(Framing::kAscii, Framing::kBinary), testing::FramingName);

// Readers that put a status byte in front of every binary answer: the library takes it off,
// and the reader's own status of a byte step is what is left.
class JewelWithStatusPrefix : public PageOnSimulator {
 protected:
  // A separate bus is built with one binary reader that prefixes a status byte, at its own baud
  // rate. The reader is opened manually in binary framing, and the test checks that the library
  // reports status mode 2 for it.
  void OpenWithPrefix() {
    sim::ReaderSpec spec;
    spec.version = "Zwyn 2.2";
    spec.binary = true;
    spec.statusPrefix = true;
    spec.baudRate = 460800;
    sim::BusOptions bus;
    bus.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
    model().placeCard(*sim::parseCardSpec("jewel:0A0B0C0D").card);
    ASSERT_TRUE(manager_.SetDeviceName(simulator_->slavePath()));
    manager_.OpenManually(spec.baudRate, ManualOpenChoice::kBinary);
    ASSERT_TRUE(manager_.IsOpen());
    ASSERT_EQ(GetStatusMode(manager_.SerialReader()), 2);
  }
};

// With the prefix removed by the library, Get UID and Read give the same UID and answer as without
// it. A pulled tag stops Write-E after its first byte request with the Write-E error.
TEST_F(JewelWithStatusPrefix, GetUidReadAndAPulledTagBehaveAsWithout) {
  ASSERT_NO_FATAL_FAILURE(OpenWithPrefix());
  JewelLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers answers(false);
  EXPECT_EQ(page.Run("get-uid", answers), ActionResult::kDone);
  EXPECT_EQ(page.Field("UID"), "0A0B0C0D");
  EXPECT_EQ(page.Run("read", answers), ActionResult::kDone);
  EXPECT_EQ(CollectAnswer(), "0008E1");
  EXPECT_TRUE(context_.log.entries.empty());

  // The refusal "N" of a byte is one byte after its status: not a byte sent.
  model().removeCard();
  connection_.calls.clear();
  EXPECT_EQ(page.Run("write-e", answers), ActionResult::kDone);
  EXPECT_EQ(context_.log.entries, Errors({"Error with Write-E command!"}));
  EXPECT_EQ(connection_.calls.size(), 1u);
}

// ---- enabling and settings ----------------------------------------------------------------------

class JewelEnabling : public PageOnSimulator {};

// All of a page's actions are enabled or disabled together, per version. For a disabled reader,
// Read returns kDisabled and sends nothing.
TEST_F(JewelEnabling, Plenivox1AndZwyn21OrLaterOverASerialLine) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"Plenivox 1.0", true}, {"Plenivox 1.1", true}, {"Zwyn 2.1", true},  {"Zwyn 2.2", true},
      {"Zwyn 2.3", true},     {"Zwyn 2.0", false},    {"Mifare 1.0", false}, {"ISO 0.9v", false},
      {"QVR 1.0", false},
  };
  for (const auto& [version, enabled] : cases) {
    SCOPED_TRACE(version);
    Open(version);
    JewelLogic page(context_);
    page.UpdateForReader();
    for (const ActionSpec& action : page.Actions()) {
      EXPECT_EQ(page.IsEnabled(action.name), enabled) << action.name << ": " << page.DisabledReason(action.name);
    }
    testing::FixedAnswers answers(true);
    connection_.calls.clear();
    if (!enabled) {
      EXPECT_EQ(page.Run("read", answers), ActionResult::kDisabled);
      EXPECT_TRUE(connection_.calls.empty());
    }
    TearDown();
  }
}

// A PC/SC device type and a connection that is not open both disable every action. Get UID then
// returns kDisabled with no call recorded.
TEST(JewelWithoutSerial, PcscAndAClosedReaderDisableThePage) {
  testing::FakeConnection pcsc;
  pcsc.deviceType = kDeviceOtherPcsc;
  testing::FakeConnection closed;
  closed.open = false;
  for (testing::FakeConnection* connection : {&pcsc, &closed}) {
    testing::FakePageContext context(*connection);
    JewelLogic page(context);
    page.UpdateForReader();
    for (const ActionSpec& action : page.Actions()) EXPECT_FALSE(page.IsEnabled(action.name)) << action.name;
    testing::FixedAnswers answers(true);
    EXPECT_EQ(page.Run("get-uid", answers), ActionResult::kDisabled);
    EXPECT_TRUE(connection->calls.empty());
  }
}

// Keys() gives the order in which the section stores its keys. The defaults are an empty UID, Add
// 08 and an empty Data, and SetDefaults brings them back after a Load.
TEST(JewelSettings, TheSectionKeepsItsKeyOrderAndSetToDefaultRestoresIt) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  JewelLogic page(context);
  EXPECT_EQ(page.Keys(), (std::vector<std::string_view>{"UID", "Add", "Data"}));
  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(page));
  EXPECT_NE(sections.Store().find("[JewelTag]\r\nUID = \r\nAdd = 08\r\nData = \r\n\r\n"), std::string::npos);
  sections.Load("[JewelTag]\r\nUID = 0A0B0C0D\r\nAdd = 70\r\nData = 5\r\n\r\n");
  EXPECT_EQ(page.Field("UID"), "0A0B0C0D");
  EXPECT_EQ(page.Field("Add"), "70");
  EXPECT_EQ(page.Field("Data"), "5");
  // Leaving a field keeps what it holds: the page pads nothing.
  EXPECT_FALSE(page.LeaveField("Data"));
  page.SetDefaults();
  EXPECT_EQ(page.Field("UID"), "");
  EXPECT_EQ(page.Field("Add"), "08");
  EXPECT_EQ(page.Field("Data"), "");
}

}  // namespace
}  // namespace tw
