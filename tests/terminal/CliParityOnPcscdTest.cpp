// tagwright-cli's send and the Terminal window log the same lines the same way over PC/SC:
// pcscd serving the simulated reader driver, with and without a card on the reader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/commands/TerminalCommands.h"
#include "session/ConnectionManager.h"
#include "terminal/engine/TerminalLogic.h"
#include "tests/support/SimPcscd.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

using testing::LoggedRun;
using testing::RunsWithoutTimes;

struct PcscParityCase {
  const char* name;
  test::SimReader reader;
  bool card;
  std::vector<std::string> lines;
};

class CliParityOnPcscd : public ::testing::TestWithParam<PcscParityCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
    ASSERT_TRUE(pcscd_.SetCard(GetParam().reader, GetParam().card));
  }

  // The window with Log Timing checked, as the command line always logs times.
  std::vector<LoggedRun> TerminalLog() {
    LogDocument log;
    ConnectionManager manager;
    EXPECT_TRUE(manager.SetDeviceName(test::ReaderNameOf(GetParam().reader)));
    manager.OpenOrClose();
    EXPECT_TRUE(manager.IsOpen());
    TerminalLogic logic(manager, log);
    logic.Refresh();
    TerminalOptions options;
    options.logTiming = true;
    logic.ApplyOptions(options);
    for (const std::string& line : GetParam().lines) {
      logic.SetCommandLine(line);
      logic.SendData();
      logic.Tick();
    }
    manager.CloseAtExit();
    return RunsWithoutTimes(log);
  }

  // tagwright-cli --pcsc NAME send LINE...
  std::vector<LoggedRun> CliLog() {
    std::ostringstream out;
    std::ostringstream err;
    cli::CliSession session;
    EXPECT_EQ(session.openPcsc(test::ReaderNameOf(GetParam().reader), err), cli::kExitOk) << err.str();
    cli::TerminalRequest request;
    request.lines = GetParam().lines;
    LogDocument log;
    cli::RunTerminal(session, false, request, log, out, err);
    return RunsWithoutTimes(log);
  }

  test::SimPcscd pcscd_;
};

TEST_P(CliParityOnPcscd, SameLinesSameLog) {
  const std::vector<LoggedRun> terminal = TerminalLog();
  ASSERT_FALSE(terminal.empty());
  EXPECT_EQ(CliLog(), terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CliParityOnPcscd,
    ::testing::Values(
        PcscParityCase{"CardOnTheMakersReader", test::SimReader::Kro, true,
                       {"(uid)apdu:FFCA000000", "v", "rp:0A", "::frobnicate"}},
        PcscParityCase{"NoCardOnTheMakersReader", test::SimReader::Kro, false, {"apdu:FFCA000000", "v"}},
        PcscParityCase{"NoCardOnAnotherReader", test::SimReader::Neutral, false, {"APDU:00A4040000"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
