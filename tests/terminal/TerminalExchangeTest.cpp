// What the Terminal sends and logs where the simulator cannot show it: the PC/SC messages for
// every result, the Highspeed Select parameter byte for each rate and family, the command line
// of a PC/SC connection, data too long for one command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/engine/TerminalLogic.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

using testing::FakeConnection;
using testing::LoggedRun;
using testing::RunsOf;

class TerminalExchange : public ::testing::Test {
 protected:
  void Send(std::string line) {
    logic_.SetCommandLine(std::move(line));
    logic_.SendData();
  }

  FakeConnection connection_;
  testing::ManualClock clock_;
  LogDocument log_;
  TerminalLogic logic_{connection_, log_, &clock_};
};

// ---- PC/SC --------------------------------------------------------------------------------

struct PcscCase {
  const char* name;
  const char* line;
  long result;
  std::vector<std::uint8_t> answer;
  FakeConnection::Call call;
  std::vector<LoggedRun> logged;
};

class PcscExchange : public TerminalExchange, public ::testing::WithParamInterface<PcscCase> {};

TEST_P(PcscExchange, ResultDecidesTheMessage) {
  connection_.deviceType = kDeviceMakerPcsc;
  connection_.pcscResult = GetParam().result;
  connection_.pcscAnswer = GetParam().answer;
  logic_.Refresh();
  Send(GetParam().line);
  ASSERT_EQ(connection_.calls.size(), 1u);
  EXPECT_EQ(connection_.calls[0].kind, GetParam().call.kind);
  EXPECT_EQ(connection_.calls[0].code, GetParam().call.code);
  EXPECT_EQ(connection_.calls[0].data, GetParam().call.data);
  EXPECT_EQ(RunsOf(log_), GetParam().logged);
  EXPECT_EQ(logic_.Led(), GetParam().result == 0 ? LedState::Green : LedState::Dark);
}

INSTANTIATE_TEST_SUITE_P(
    Results, PcscExchange,
    ::testing::Values(
        PcscCase{"Apdu", "apdu:0084000008", 0, {0x12, 0x34, 0x90, 0x00},
                 {"transmit", "", {0x00, 0x84, 0x00, 0x00, 0x08}}, {{"12 34 90 00 \n", kLogGrey}}},
        PcscCase{"ControlWithData", "read block:04", 0, {0xAB},
                 {"control", "readblock", {0x04}}, {{"AB \n", kLogGrey}}},
        PcscCase{"NoData", "select", 0, {},
                 {"control", "select", {}}, {{std::string(kPcscNoData) + "\n", kLogRed}}},
        PcscCase{"UnknownCommand", "zz", TerminalLogic::kUnknownErrorResult, {},
                 {"control", "zz", {}}, {{std::string(kPcscUnknownCommand) + "\n", kLogRed}}},
        PcscCase{"NoCard", "APDU:00A40000", TerminalLogic::kRemovedCardResult, {},
                 {"transmit", "", {0x00, 0xA4, 0x00, 0x00}}, {{std::string(kPcscNoCard) + "\n", kLogRed}}},
        PcscCase{"NoCardAtAll", "apdu:00A40000", TerminalLogic::kNoCardResult, {},
                 {"transmit", "", {0x00, 0xA4, 0x00, 0x00}}, {{std::string(kPcscNoCard) + "\n", kLogRed}}},
        PcscCase{"OtherFailure", "apdu:00", 0x80100016L, {},
                 {"transmit", "", {0x00}}, {{std::string(kPcscCannotSend) + "\n", kLogRed}}},
        // The reader or pcscd went away.
        PcscCase{"ReaderGone", "apdu:00", 0x80100017L, {},
                 {"transmit", "", {0x00}}, {{std::string(kDeviceGone) + "\n", kLogRed}}},
        PcscCase{"ServiceGone", "v", 0x8010001DL, {},
                 {"control", "v", {}}, {{std::string(kDeviceGone) + "\n", kLogRed}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalExchange, PcscTimingAndLoopGoOnAfterErrors) {
  connection_.deviceType = kDeviceOtherPcsc;
  connection_.pcscResult = TerminalLogic::kRemovedCardResult;
  logic_.Refresh();
  logic_.SetLoop(true);
  Send("apdu:0084000008");
  EXPECT_TRUE(connection_.calls.empty()) << "the tick sends a loop";
  logic_.Tick();
  logic_.Tick();
  EXPECT_EQ(connection_.calls.size(), 2u);
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);

  logic_.SetLoop(false);
  connection_.pcscResult = 0;
  connection_.pcscAnswer = {0x90, 0x00};
  logic_.SetLogTiming(true);
  log_.ClearLog();
  Send("apdu:00");
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{"90 00 \n", kLogGrey}, {"(0.00 ms)\n", kLogBlue}}));
  logic_.Tick();
  EXPECT_EQ(connection_.calls.size(), 3u) << "an idle PC/SC tick sends nothing";
}

TEST_F(TerminalExchange, PcscRefreshOffersApduAndKeepsItOnlyWhileOpen) {
  connection_.deviceType = kDeviceMakerPcsc;
  logic_.Refresh();
  EXPECT_EQ(logic_.CommandLine(), kApduLine);
  EXPECT_EQ(logic_.CommandList(), std::vector<std::string>{std::string(kApduLine)});
  const TerminalEnabling& enabling = logic_.Enabling();
  EXPECT_TRUE(enabling.reset && enabling.sendData && enabling.logTiming && enabling.loop);
  EXPECT_FALSE(enabling.debugOutput || enabling.broadcast || enabling.select || enabling.highspeedSelect);

  connection_.open = false;
  logic_.Refresh();
  EXPECT_EQ(logic_.CommandLine(), "");
  logic_.SetCommandLine("apdu:00");
  logic_.Refresh();
  EXPECT_EQ(logic_.CommandLine(), "apdu:00") << "only the offered text goes";
}

// ---- Highspeed Select ---------------------------------------------------------------------

struct HighspeedCase {
  int index;
  std::int32_t family;
  std::uint8_t parameter;
};

class HighspeedSelect : public TerminalExchange, public ::testing::WithParamInterface<HighspeedCase> {};

TEST_P(HighspeedSelect, ParameterByteFromRateAndFamily) {
  connection_.family = FamilyOfCode(GetParam().family);
  logic_.SetHighSpeedIndex(GetParam().index);
  EXPECT_EQ(logic_.HighspeedParameter(), GetParam().parameter);

  logic_.RunQuickCommand(QuickCommand::HighspeedSelect);
  connection_.ascii = false;
  logic_.RunQuickCommand(QuickCommand::HighspeedSelect);
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", GetParam().parameter);
  ASSERT_EQ(connection_.calls.size(), 2u);
  EXPECT_EQ(connection_.calls[0].code, "highspeed select");
  EXPECT_EQ(connection_.calls[0].data, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(hex[0]),
                                                                    static_cast<std::uint8_t>(hex[1])}));
  EXPECT_EQ(connection_.calls[1].data, std::vector<std::uint8_t>{GetParam().parameter});
}

INSTANTIATE_TEST_SUITE_P(Rates, HighspeedSelect,
                         ::testing::Values(HighspeedCase{0, 4, 0x00}, HighspeedCase{1, 4, 0x02},
                                           HighspeedCase{2, 9, 0x04}, HighspeedCase{3, 7, 0x08},
                                           HighspeedCase{0, 10, 0x80}, HighspeedCase{3, 11, 0x88},
                                           HighspeedCase{2, 11, 0x84}));

TEST_F(TerminalExchange, QuickButtonsSendTheirCommandOrReset) {
  const std::vector<std::pair<QuickCommand, std::string>> buttons = {
      {QuickCommand::Select, "select"},          {QuickCommand::ContinuousRead, "continuous read"},
      {QuickCommand::StopContinuousRead, "."},   {QuickCommand::AntennaOn, "antenna on"},
      {QuickCommand::AntennaOff, "antenna off"}};
  for (const auto& [button, code] : buttons) logic_.RunQuickCommand(button);
  ASSERT_EQ(connection_.calls.size(), buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(connection_.calls[i].kind, "send");
    EXPECT_EQ(connection_.calls[i].code, buttons[i].second);
    EXPECT_TRUE(connection_.calls[i].data.empty());
  }
  logic_.RunQuickCommand(QuickCommand::Reset);
  EXPECT_EQ(connection_.resets, 1);
  EXPECT_EQ(connection_.calls.size(), buttons.size());

  connection_.open = false;
  logic_.RunQuickCommand(QuickCommand::Select);
  logic_.RunQuickCommand(QuickCommand::Reset);
  EXPECT_EQ(connection_.calls.size(), buttons.size());
  EXPECT_EQ(connection_.resets, 1);
}

// ---- command line -------------------------------------------------------------------------

struct LineCase {
  bool ascii;
  const char* line;
  const char* code;
  std::vector<std::uint8_t> data;  // counted data, or the text's bytes
};

class LineSent : public TerminalExchange, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineSent, LineBecomesCommandAndData) {
  connection_.ascii = GetParam().ascii;
  Send(GetParam().line);
  ASSERT_EQ(connection_.calls.size(), 1u);
  EXPECT_EQ(connection_.calls[0].code, GetParam().code);
  EXPECT_EQ(connection_.calls[0].data, GetParam().data);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LineSent,
    ::testing::Values(LineCase{true, "rb:01", "rb", {'0', '1'}}, LineCase{true, "r b:0 1", "rb", {'0', '1'}},
                      LineCase{false, "t:0A<cr>", "t", {0x0A, 0x0D}},
                      LineCase{true, "t:0A<Cr>", "t", {'0', 'A', '\r'}},
                      LineCase{false, "wb:123", "wb", {0x12}}));

TEST_F(TerminalExchange, DataTooLongForOneCommandIsRefused) {
  connection_.ascii = false;
  Send("t:" + std::string(2 * 256, 'A'));
  EXPECT_TRUE(connection_.calls.empty());
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{std::string(kDataTooLong) + "\n", kLogRed}}));

  logic_.SetLoop(true);
  Send("t:" + std::string(2 * 256, 'A'));
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption) << "a refused line does not start a loop";

  log_.ClearLog();
  logic_.SetLoop(false);
  Send("t:" + std::string(2 * 255, 'A'));
  ASSERT_EQ(connection_.calls.size(), 1u);
  EXPECT_EQ(connection_.calls[0].data.size(), 255u);
  EXPECT_TRUE(log_.PlainText().empty());
}

TEST_F(TerminalExchange, ChoosingANameThatTakesDataAppendsAColon) {
  logic_.ChooseCommand("read block");
  EXPECT_EQ(logic_.CommandLine(), "read block:");
  EXPECT_EQ(logic_.CountLabel(), "&Cmd:Data(9:0)");
  logic_.ChooseCommand("select");
  EXPECT_EQ(logic_.CommandLine(), "select");
  logic_.ChooseCommand("\"Tests:Read\"");
  EXPECT_EQ(logic_.CommandLine(), "\"Tests:Read\"");
}

TEST_F(TerminalExchange, HostHearsOfChangesFromOutsideTheWindow) {
  testing::RecordingHost host;
  logic_.SetHost(&host);
  logic_.Refresh();
  EXPECT_EQ(host.changes, 1);
  logic_.Tick();
  EXPECT_EQ(host.changes, 1) << "an idle tick changes nothing shown";
  TerminalOptions options = logic_.Options();
  options.loop = true;
  logic_.ApplyOptions(options);
  EXPECT_EQ(host.changes, 2);
  logic_.SetHost(nullptr);
}

}  // namespace
}  // namespace tw
