// tagwright-cli's PC/SC commands against the real pcscd.
#include <sstream>

#include "cli/commands/IdentifyCommand.h"
#include "cli/commands/ListCommand.h"
#include "cli/commands/TerminalCommands.h"
#include "terminal/LogDocument.h"
#include "tests/pcsc/PcscFixture.h"

namespace tw::test {
namespace {

// Runs tagwright-cli's PC/SC identify, send, list and macro commands against the fixture's pcscd
// and checks their exact output and exit codes. Identify and Send call the command functions with
// string streams and return the exit code together with everything written, so each test can
// compare stdout and stderr separately. In these cases, exit 0 means success, 3 means a line got
// no usable answer while the run went on, and 4 means the reader or the service could not be
// reached. The last test uses no fixture, so no pcscd runs and every open fails.
struct CliRun {
  int exitCode = -1;
  std::string out, err;
};

CliRun Identify(std::string_view reader) {
  std::ostringstream out, err;
  CliRun run;
  run.exitCode = cli::RunPcscIdentify(reader, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

CliRun Send(std::string_view reader, const std::vector<std::string>& lines) {
  std::ostringstream out, err;
  CliRun run;
  run.exitCode = cli::RunPcscSend(reader, lines, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST_F(PcscdTest, CliIdentifiesBothReaders) {
  const struct {
    std::string reader;
    const char* out;
  } cases[] = {
      {std::string(kKroReaderName), "Reader: Zwyn 2.1\nDevice ID: 123456789A\n"},
      {std::string(kNeutralReaderName), "Reader: Zwyn 2.2\nDevice ID: 0A1B2C3D4E\n"},
      {"", "Reader: Zwyn 2.1\nDevice ID: 123456789A\n"},  // the first listed reader
  };
  // An empty reader name opens the first listed reader, which is why the third case expects the
  // same output as the Kro reader.
  for (const auto& c : cases) {
    const CliRun run = Identify(c.reader);
    EXPECT_EQ(run.exitCode, 0) << c.reader << run.err;
    EXPECT_EQ(run.out, c.out) << c.reader;
  }
}

TEST_F(PcscdTest, CliIdentifyWithoutIdentityRegisters) {
  ASSERT_TRUE(pcscd_.Set(SimReader::Kro, "version=Plenivox 1.1"));
  pcscd_.Stop();  // the version is taken when the reader channel opens
  ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
  const CliRun run = Identify(kKroReaderName);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // This reader reports no device ID, so the line prints N/A.
  EXPECT_EQ(run.out, "Reader: Plenivox 1.1\nDevice ID: N/A\n");
}

TEST_F(PcscdTest, CliSendsControlRequestsAndApdus) {
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  // Lines are sent in order; the APDU prefix matches in any case, its hex digits may be spaced,
  // and each answer prints as one line of spaced hex.
  const CliRun run = Send(kKroReaderName, {"v", "rp:03", "APDU:FFCA000000", "apdu: 00 a4 04 00 00"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "5A 77 79 6E 20 32 2E 31\n"
            "78\n"
            "04 A2 24 1C 5E 31 80 90 00\n"
            "90 00\n");
  // The last request is the final APDU, passed to the driver byte for byte as 00A4040000.
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Kro), "transmit 00A4040000");

  const CliRun neutral = Send(kNeutralReaderName, {"rp:04"});
  EXPECT_EQ(neutral.exitCode, 0) << neutral.err;
  EXPECT_EQ(neutral.out, "4E\n");
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Neutral), "control 42000C1C 6B040000000000000000A0727004");
}

TEST_F(PcscdTest, CliReportsMissingAnswers) {
  // No card: the APDU fails, saying so as the Terminal does; the other line is still sent.
  CliRun run = Send(kKroReaderName, {"APDU:00A4040000", "rp:00"});
  // Exit 3 marks the failed APDU, yet rp:00 still runs and prints its answer, 12.
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.out, "12\n");
  EXPECT_NE(run.err.find("PC/SC Error: No card on reader! (8010000Ch)\n"), std::string::npos) << run.err;

  // A malformed escape answer on the Neutral reader leaves v with no data, which is reported as a
  // warning on stderr.
  ASSERT_TRUE(pcscd_.Set(SimReader::Neutral, "escape=wrong-type"));
  run = Send(kNeutralReaderName, {"v"});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "PC/SC Warning: No data returned!\n");
  // Identify fails the same way, with exit 3.
  run = Identify(kNeutralReaderName);
  EXPECT_EQ(run.exitCode, 3);
}

// The reader unplugged from its driver, or pcscd stopped, during an endless macro: the run ends
// with exit 4 and says why, instead of failing line after line.
TEST_F(PcscdTest, CliMacroEndsWhenTheDeviceIsGone) {
  for (SimReader reader : {SimReader::Kro, SimReader::Neutral}) {
    for (bool stopService : {false, true}) {
      // A fresh pcscd for each case: one that saw its reader vanish may have dropped it.
      if (pcscd_.Running()) pcscd_.Stop();
      ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
      std::ostringstream out, err;
      cli::CliSession session;
      // openPcsc returns 0 on success; the device is then taken away, either by stopping pcscd or
      // by marking the reader gone.
      ASSERT_EQ(session.openPcsc(ReaderNameOf(reader), err), 0) << err.str();
      if (stopService) {
        pcscd_.Stop();
      } else {
        ASSERT_TRUE(pcscd_.Set(reader, "reader=gone"));
      }
      LogDocument log;
      cli::ConsoleTerminal terminal(session, false, log, out, err);
      terminal.SetMacros({{"Endless", {"v", "rp:00"}}});
      // The run must end on its own, finished with exit 4, with nothing on stdout and a single
      // line on stderr saying the device is gone.
      terminal.RunMacro("Endless", 0);
      EXPECT_TRUE(terminal.Finished());
      EXPECT_EQ(terminal.ExitCode(), 4);
      EXPECT_EQ(out.str(), "");
      EXPECT_EQ(err.str(), "The communication device is gone! Close the reader and open it again.\n")
          << ReaderNameOf(reader) << (stopService ? " service stopped" : " reader gone");
      // The reader is marked present again so the next case's fresh pcscd sees it.
      if (!stopService) {
        ASSERT_TRUE(pcscd_.Set(reader, "reader=present"));
      }
    }
  }
}

TEST_F(PcscdTest, CliCannotOpenUnknownReader) {
  const CliRun run = Identify("No Such Reader");
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.err, "Can not open reader!\n");
  // Listing still shows both simulated readers in this order, so the failure came from the unknown
  // name alone.
  EXPECT_EQ(cli::ListPcscDeviceNames(),
            (std::vector<std::string>{std::string(kKroReaderName), std::string(kNeutralReaderName)}));
}

TEST(PcscCliWithoutPcscd, CannotOpenCommunicationDevice) {
  // Both an empty name and a named reader fail at the service level, because no pcscd runs in this
  // test.
  for (const char* reader : {"", "Kro RFID to PC/SC 00 00"}) {
    CliRun run = Identify(reader);
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "Can not open communication device!\n");
    run = Send(reader, {"v"});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_TRUE(run.out.empty());
  }
  // With no service running, the device list is simply empty.
  EXPECT_TRUE(cli::ListPcscDeviceNames().empty());
}

}  // namespace
}  // namespace tw::test
