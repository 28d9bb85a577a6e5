// tagwright-cli's send and the Terminal window log the same lines the same way: answers, status
// bytes, response times, byte traces and failures, against the simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/commands/TerminalCommands.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/PtySimulator.h"
#include "terminal/engine/TerminalLogic.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

using testing::LoggedRun;
using testing::RunsWithoutTimes;

struct ParityCase {
  const char* name;
  sim::ReaderSpec reader;
  std::vector<std::string> lines;
};

// Each case gets its own pseudo-terminal simulator with a single reader, started in SetUp.
// TerminalLog and CliLog open the same slave path one after the other, and TerminalLog releases
// the port before CliLog opens it.
class CliParity : public ::testing::TestWithParam<ParityCase> {
 protected:
  void SetUp() override {
    sim::BusOptions bus;
    bus.readers = {GetParam().reader};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
  }

  // The window: Log Timing and Debug Output checked, each line typed and sent, then one tick.
  std::vector<LoggedRun> TerminalLog() {
    const sim::ReaderSpec& reader = GetParam().reader;
    LogDocument log;
    ConnectionManager manager;
    EXPECT_TRUE(manager.SetDeviceName(simulator_->slavePath()));
    // Baud rate and protocol are given by hand from the same ReaderSpec that CliLog passes as
    // options, so both sides talk to the reader the same way.
    manager.OpenManually(reader.baudRate, reader.binary ? ManualOpenChoice::kBinary : ManualOpenChoice::kAscii);
    EXPECT_TRUE(manager.IsOpen());
    TerminalLogic logic(manager, log);
    logic.Refresh();
    TerminalOptions options;
    options.logTiming = true;
    options.debugOutput = true;
    logic.ApplyOptions(options);
    for (const std::string& line : GetParam().lines) {
      logic.SetCommandLine(line);
      logic.SendData();
      logic.Tick();
    }
    manager.Release();
    return RunsWithoutTimes(log);
  }

  // tagwright-cli --port PATH --baud N --protocol P send LINE...
  std::vector<LoggedRun> CliLog() {
    const sim::ReaderSpec& reader = GetParam().reader;
    cli::CliOptions options;
    options.port = simulator_->slavePath();
    options.baudRate = reader.baudRate;
    options.binaryProtocol = reader.binary;
    std::ostringstream out;
    std::ostringstream err;
    cli::CliSession session;
    EXPECT_EQ(session.open(options, err), cli::kExitOk) << err.str();
    cli::TerminalRequest request;
    request.lines = GetParam().lines;
    LogDocument log;
    cli::RunTerminal(session, false, request, log, out, err);
    return RunsWithoutTimes(log);
  }

  std::unique_ptr<sim::PtySimulator> simulator_;
};

// The window's log must not be empty, so that two empty logs cannot count as a match.
TEST_P(CliParity, SameLinesSameLog) {
  const std::vector<LoggedRun> terminal = TerminalLog();
  ASSERT_FALSE(terminal.empty());
  EXPECT_EQ(CliLog(), terminal);
}

// Fields not set here keep ReaderSpec's defaults, so the cases differ only in version, framing and
// status prefix.
sim::ReaderSpec Reader(std::string version, bool binary, bool statusPrefix) {
  sim::ReaderSpec reader;
  reader.version = std::move(version);
  reader.binary = binary;
  reader.statusPrefix = statusPrefix;
  return reader;
}

// The cases cover ASCII framing, binary framing, and binary with a status prefix. Each case's name
// becomes the test's suffix through the lambda.
INSTANTIATE_TEST_SUITE_P(
    Lines, CliParity,
    ::testing::Values(
        ParityCase{"Ascii", Reader("Zwyn 2.1", false, false),
                   {"(version)v", "read register:0A", "rp:0A", "::frobnicate", "rp:0A (again)"}},
        ParityCase{"Binary", Reader("Zwyn 2.1", true, false), {"(version)v", "read register:0A", "rp:12 3", "::frobnicate"}},
        ParityCase{"BinaryWithStatus", Reader("Zwyn 2.1", true, true), {"v", "read register:0A", "rp:0A", "wp:0A"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
