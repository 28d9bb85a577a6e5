// The Terminal with PC/SC readers: pcscd serving the simulated reader driver, opened by the
// application's connection manager. APDUs go to the card, other commands to the reader's
// control path, and a reader without a card says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/ConnectionManager.h"
#include "terminal/engine/TerminalLogic.h"
#include "tests/support/SimPcscd.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

using testing::LoggedRun;
using testing::RunsOf;

class TerminalOnPcsc : public ::testing::Test {
 protected:
  // A daemon that fails to start aborts the test here and streams its error text into the failure
  // message.
  void SetUp() override { ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error(); }
  void TearDown() override { manager_.CloseAtExit(); }

  // Selects the reader by name, then toggles the connection. Each test calls this once, so
  // OpenOrClose always opens. Refresh then updates the logic from the open connection; the first
  // test expects the command line to read kApduLine afterwards.
  void Open(test::SimReader reader) {
    ASSERT_TRUE(manager_.SetDeviceName(test::ReaderNameOf(reader)));
    manager_.OpenOrClose();
    ASSERT_TRUE(manager_.IsOpen());
    logic_.Refresh();
  }

  void Send(std::string line) {
    logic_.SetCommandLine(std::move(line));
    logic_.SendData();
  }

  test::SimPcscd pcscd_;
  LogDocument log_;
  ConnectionManager manager_;
  // Declared after manager_ and log_, so both are built before the logic takes references to them.
  TerminalLogic logic_{manager_, log_};
};

TEST_F(TerminalOnPcsc, ApdusGoToTheCardAndCommandsToTheReader) {
  ASSERT_TRUE(pcscd_.SetCard(test::SimReader::Kro, true));
  Open(test::SimReader::Kro);
  EXPECT_EQ(logic_.CommandLine(), kApduLine);
  EXPECT_TRUE(logic_.Enabling().reset);
  EXPECT_FALSE(logic_.Enabling().debugOutput);

  Send("apdu:FFCA000000");  // the card's UID
  EXPECT_EQ(pcscd_.LastRequest(test::SimReader::Kro), "transmit FFCA000000");
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{"04 A2 24 1C 5E 31 80 90 00 \n", kLogGrey}}));
  EXPECT_EQ(logic_.Led(), LedState::Green);

  // The second clear drops anything that turning timing on logged. That leaves exactly two runs
  // for "v": the grey reply and a blue timing line ending in " ms)".
  log_.ClearLog();
  logic_.SetLogTiming(true);
  log_.ClearLog();
  Send("v");
  const std::vector<LoggedRun> runs = RunsOf(log_);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].text.starts_with("5A 77 79 6E 20 32 2E 31 ")) << "Zwyn 2.1: " << runs[0].text;
  EXPECT_EQ(runs[0].colour, kLogGrey);
  EXPECT_EQ(runs[1].colour, kLogBlue);
  EXPECT_TRUE(runs[1].text.ends_with(" ms)\n")) << runs[1].text;
}

TEST_F(TerminalOnPcsc, ReaderWithoutACardSaysSoAndTheLoopGoesOn) {
  ASSERT_TRUE(pcscd_.SetCard(test::SimReader::Neutral, false));
  Open(test::SimReader::Neutral);
  // With the loop on, Send starts a repeating send and the caption switches to kStopCaption. Each
  // Tick adds another red no-card line without ending the loop, and the second SendData stops it.
  logic_.SetLoop(true);
  Send("apdu:00A4040000");
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);
  logic_.Tick();
  logic_.Tick();
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{std::string(kPcscNoCard) + "\n", kLogRed},
                                                    {std::string(kPcscNoCard) + "\n", kLogRed}}));
  logic_.SendData();
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

// The reader unplugged from the driver, or pcscd itself stopped, while a loop runs.
struct GoneCase {
  const char* name;
  test::SimReader reader;
  std::string line;
  bool stopService;  // else the driver loses the reader
};

class DeviceGoneOnPcsc : public TerminalOnPcsc, public ::testing::WithParamInterface<GoneCase> {};

// The first Tick must log exactly one grey reply, which shows the loop ran against a working
// device before it is taken away.
TEST_P(DeviceGoneOnPcsc, EndsTheLoopSayingTheDeviceIsGone) {
  const GoneCase& gone = GetParam();
  ASSERT_TRUE(pcscd_.SetCard(gone.reader, true));
  Open(gone.reader);
  logic_.SetLoop(true);
  Send(gone.line);
  logic_.Tick();
  ASSERT_EQ(RunsOf(log_).size(), 1u);
  ASSERT_EQ(RunsOf(log_)[0].colour, kLogGrey) << RunsOf(log_)[0].text;

  if (gone.stopService) {
    pcscd_.Stop();
  } else {
    ASSERT_TRUE(pcscd_.Set(gone.reader, "reader=gone"));
  }
  // Three ticks add only one red kDeviceGone line, because the first failure ends the loop and
  // resets the caption.
  for (int tick = 0; tick < 3; ++tick) logic_.Tick();
  EXPECT_EQ(RunsOf(log_).back(), (LoggedRun{std::string(kDeviceGone) + "\n", kLogRed}));
  EXPECT_EQ(RunsOf(log_).size(), 2u) << "the loop ends at once";
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

// Each case's name field becomes its test name. Unplugging and service stop are each tried for
// both readers and for an APDU line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceGoneOnPcsc,
    ::testing::Values(GoneCase{"KroReaderUnplugged", test::SimReader::Kro, "v", false},
                      GoneCase{"NeutralReaderUnplugged", test::SimReader::Neutral, "v", false},
                      GoneCase{"ApduReaderUnplugged", test::SimReader::Kro, "apdu:FFCA000000", false},
                      GoneCase{"KroServiceStopped", test::SimReader::Kro, "v", true},
                      GoneCase{"NeutralServiceStopped", test::SimReader::Neutral, "v", true},
                      GoneCase{"ApduServiceStopped", test::SimReader::Neutral, "apdu:FFCA000000", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
