// tagwright-cli send, macro and --log-rtf: Terminal lines against simulated readers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

class CliTerminalTest : public ::testing::Test {
 protected:
  CliRun Run(const std::string& arguments) { return RunCli(arguments, folder_.Path()); }
  std::string File(const std::string& name) const { return (folder_ / name).string(); }

  ScratchFolder folder_;
};

struct LineCase {
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.arguments; }

  const char* name;
  const char* arguments;  // after the device options
  const char* out;        // stdout, exactly
  const char* wire;       // must appear in the byte trace (stderr); empty: not checked
};

class SendLineTest : public CliTerminalTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(SendLineTest, SendsWhatTheTerminalWould) {
  const LineCase& c = GetParam();
  const CliRun run = Run(c.arguments);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.wire), std::string::npos) << run.err;
}

// The simulated "Zwyn 2.1" spells "read register" as "rp" and answers a register read with
// the byte; it answers "?" to what it does not take.
INSTANTIATE_TEST_SUITE_P(
    Lines, SendLineTest,
    ::testing::Values(
        LineCase{"RemarkIsNotSent", "--simulate 'Zwyn 2.1' --trace send '(my note)version'",
                 "Zwyn 2.1\n", ">>v<<"},
        LineCase{"BlanksInDataIgnored", "--simulate 'Zwyn 2.1' --trace send 'read register:0 A'",
                 "01\n", ">>rp0A<<"},
        LineCase{"RawCodeLosesItsBlanks", "--simulate 'Zwyn 2.1' --trace send 'r p:0A'", "01\n",
                 ">>rp0A<<"},
        LineCase{"NameWithTrailingBlankIsARawCode",
                 "--simulate 'Zwyn 2.1' --trace send 'read register :0A'", "?\n",
                 ">>readregister0A<<"},
        LineCase{"CarriageReturnTokenInText", "--simulate 'Zwyn 2.1' --trace send 'rp:0A<cR>'",
                 "01\n", ">>rp0A\r<<"},
        LineCase{"CarriageReturnTokenInCountedData",
                 "--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 --trace send 'rp:0A<CR>'",
                 "3F\n", ">>02 01 04 72 70 0A 0D "},
        LineCase{"OddDigitDroppedInCountedData",
                 "--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 --trace send 'r p : 12 3'",
                 "23\n", ">>02 01 03 72 70 12 12 03 "},
        LineCase{"NamesAreSpelledForTheFamily",
                 "--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 --trace send 'read register:0A'",
                 "01\n", ">>02 01 03 72 70 0A 0A 03 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliTerminalTest, SystemCommandsRunInOrder) {
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = Run("--simulate send '::msg Hello World' '::MSG  Mixed Case ' '::sleep 300' "
                         "version '::msgbox' '::foo' 'read register:0A'");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // An unknown system command is reported; the lines after it still run.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Hello World\nMixed Case\nPlenivox 1.1\nbox\n01\n");
  EXPECT_NE(run.err.find("Unknown system command!"), std::string::npos) << run.err;
  EXPECT_GE(elapsed, 300ms);
}

TEST_F(CliTerminalTest, LogViewAppendsTheLogTextAndClearViewEmptiesIt) {
  const std::string dump = File("dump.txt");
  WriteWholeFile(dump, "kept\r\n");
  const CliRun run = Run("--simulate send '(first)version' '::logview " + dump +
                         "' ::clearview '::logview" + dump + "'");
  EXPECT_EQ(run.exitCode, 0) << run.err;

  const std::string text = ReadWholeFile(dump);
  const std::string date = R"(\*\*\* \d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d LogView \*\*\*\r\n\r\n)";
  // The first dump: the remark and the answer in one line, the time, the byte trace; the
  // second, after "::clearview", only its date line. The simulator answers sooner than the
  // line could carry the command: a time below zero is shown as 0.
  const std::regex expected("kept\r\n\\(first\\)Plenivox 1\\.1\r\n\\([0-9]+\\.[0-9]{2} ms\\)\r\n"
                            ">>v<<[0-9A-F ]+\r\n" + date + date);
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(CliTerminalTest, LogViewToAFileThatCannotBeWrittenIsSkipped) {
  for (const std::string& target : {File("missing-folder/log.txt"), folder_.Path().string()}) {
    const CliRun run = Run("--simulate send version '::logview " + target + "' '::msg after'");
    EXPECT_EQ(run.exitCode, 0) << target << run.err;
    EXPECT_EQ(run.out, "Plenivox 1.1\nafter\n") << target;
    EXPECT_EQ(run.err, "") << target;
  }
  EXPECT_FALSE(std::filesystem::exists(File("missing-folder")));
}

TEST_F(CliTerminalTest, LogRtfHoldsTheSessionInItsColours) {
  const std::string rtf = File("session.rtf");
  // A line that is only a remark sends nothing; its remark opens the next entry.
  const CliRun run = Run("--simulate --timeout 100 --log-rtf " + rtf +
                         " send '(note)' version 'use tagit' '::foo'");
  EXPECT_EQ(run.exitCode, 3);  // "use tagit" gets no answer
  const std::string doc = ReadWholeFile(rtf);
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}}", 0), 0u) << doc;
  EXPECT_EQ(doc.back(), '}');
  // Remark green, answer black, time blue, byte trace grey, failures red.
  for (const char* part : {"\\pard\\cf5 (note)\\cf1 Plenivox 1.1\\par\\cf3 (", " ms)\\par\\cf2 >>v<<",
                           "\\cf4 No answer received within timeout. Increase timeout.\\par",
                           "Unknown system command!\\par}"}) {
    EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
  }
}

TEST_F(CliTerminalTest, LogRtfShowsStatusBytesInNavy) {
  const SimulatorProcess sim("--family 'Zwyn 2.1' --protocol binary --baud 115200 --stations 1 --status-prefix",
                             folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  const std::string rtf = File("status.rtf");
  const CliRun run = Run("--port " + sim.Port() + " --fast --timeout 100 --log-rtf " + rtf +
                         " send version 'read register:0A' bogus");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "[04] 5A 77 79 6E 20 32 2E 31\n[00] 01\n[05] 3F\n");
  const std::string doc = ReadWholeFile(rtf);
  // The status byte chooses the form: 04h and 05h (failed) characters, 00h hex bytes.
  for (const char* part : {"\\cf6 04 \\cf1 Zwyn 2.1\\par", "\\cf6 00 \\cf1 01 \\par", "\\cf6 05 \\cf1 ?\\par"}) {
    EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
  }
}

TEST_F(CliTerminalTest, DataTooLongForOneCommandIsNotSentCutShort) {
  const std::string binary = "--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 --trace send ";
  // More data than the buffer holds; data that fits the buffer but not one frame with its
  // code (LEN counts at most 255 bytes), in either framing (an ISO command is wrapped for
  // "transfer data", which adds two bytes). Nothing is sent and no answer is waited for, so
  // the next line's answer is not shown for it.
  const struct {
    std::string arguments;
    std::string unsent;  // in the byte trace if the command went out
  } cases[] = {
      {binary + "'rp:" + std::string(2 * 256, 'A') + "' version", "72 70 AA"},
      {binary + "'wb:" + std::string(2 * 255, 'A') + "' version", "77 62 AA"},
      {"--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 --trace send 'iso apdu:" +
           std::string(2 * 253, 'A') + "' version", "74 FD 0F AA"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.unsent << "\n" << run.err;
    EXPECT_EQ(run.out, "5A 77 79 6E 20 32 2E 31\n") << c.unsent;
    EXPECT_NE(run.err.find("The data does not fit into one command."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("No answer"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.unsent), std::string::npos) << run.err;
  }
  const CliRun ascii = Run("--simulate 'Zwyn 2.1' --trace send 'iso apdu:" + std::string(2 * 253, 'A') + "' version");
  EXPECT_EQ(ascii.exitCode, 2) << ascii.err;
  EXPECT_EQ(ascii.out, "Zwyn 2.1\n");
  EXPECT_NE(ascii.err.find("The data does not fit into one command."), std::string::npos) << ascii.err;
  EXPECT_EQ(ascii.err.find(">>tFD0F"), std::string::npos) << ascii.err;
}

struct LateAnswerCase {
  friend void PrintTo(const LateAnswerCase& c, std::ostream* out) {
    *out << c.family << " " << c.framing << " " << c.timeoutMs;
  }

  const char* family;  // also the version text
  const char* framing;
  int timeoutMs;
};

constexpr const char* kShort = "Zwyn 2.1";
constexpr const char* kLong = "Zwyn 2.1 long version text";

class LateAnswerTest : public CliTerminalTest, public ::testing::WithParamInterface<LateAnswerCase> {};

// Timeouts shorter than the answers take on a paced 9600 line: answers come late and in
// pieces. Every line printed must be the answer of its own command, or nothing is printed.
TEST_P(LateAnswerTest, ALateAnswerIsNeverShownForALaterCommand) {
  const LateAnswerCase& c = GetParam();
  const bool binary = std::string(c.framing) == "binary";
  const SimulatorProcess sim("--family '" + std::string(c.family) + "' --protocol " + c.framing + " --pace",
                             folder_.Path());
  ASSERT_FALSE(sim.Port().empty());
  const CliRun run = Run("--port " + sim.Port() + " --baud 9600 --protocol " + c.framing + " --station 1 --timeout " +
                         std::to_string(c.timeoutMs) + " send version version 'read register:0A'");
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.exitCode << "\n" << run.err;
  std::string version = c.family;
  if (binary) {
    version.clear();
    for (const char ch : std::string(c.family)) {
      char hex[4];
      std::snprintf(hex, sizeof hex, version.empty() ? "%02X" : " %02X", static_cast<unsigned char>(ch));
      version += hex;
    }
  }
  // The answers that came, in order: versions first, then the register.
  const std::regex expected("(" + version + "\n){0,2}(01\n)?");
  EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, LateAnswerTest,
    ::testing::Values(LateAnswerCase{kShort, "binary", 6}, LateAnswerCase{kShort, "binary", 9},
                      LateAnswerCase{kShort, "binary", 11}, LateAnswerCase{kShort, "binary", 13},
                      LateAnswerCase{kLong, "binary", 1}, LateAnswerCase{kLong, "binary", 6},
                      LateAnswerCase{kLong, "binary", 11}, LateAnswerCase{kLong, "binary", 13},
                      LateAnswerCase{kLong, "binary", 16}, LateAnswerCase{kLong, "binary", 25},
                      LateAnswerCase{kLong, "ascii", 1}, LateAnswerCase{kLong, "ascii", 11},
                      LateAnswerCase{kLong, "ascii", 16}, LateAnswerCase{kLong, "ascii", 25}),
    [](const auto& info) {
      return std::string(info.param.family == kShort ? "short_" : "long_") + info.param.framing + "_" +
             std::to_string(info.param.timeoutMs) + "ms";
    });

TEST_F(CliTerminalTest, LogRtfToAnUnwritablePathIsAnError) {
  const CliRun run = Run("--simulate --log-rtf " + File("missing-folder/x.rtf") + " send version");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "Plenivox 1.1\n");
  EXPECT_NE(run.err.find("cannot write the log"), std::string::npos) << run.err;
}

// ---- macros -----------------------------------------------------------------------------

constexpr const char* kMacros =
    "[Tests:Read]\r\n(pass)version\r\n::sleep 100\r\nread register:0A\r\n::msg end of pass\r\n\r\n"
    "[Tests:Framing]\r\nwrite register:0B43\r\nreset\r\nversion\r\n\r\n"
    "[Tests:ResetFirst]\r\nreset\r\n::msg not reached\r\n\r\n"
    "[Tests:Empty]\r\n\r\n"
    "[Tests:Checks]\r\nversion\r\n::expect Plenivox 1.1\r\nread register:0A\r\n::expect /^0\\d$/\r\n\r\n"
    "[Tests:CheckFails]\r\nversion\r\n::expect Zwyn\r\nread register:0A\r\n::expect 01\r\n\r\n"
    "[Tests:BadCheck]\r\nversion\r\n::expect /(/\r\n::expect /Plenivox/\r\n\r\n";

TEST_F(CliTerminalTest, MacroRunsItsPassesInOrder) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  const std::string pass = "Plenivox 1.1\n01\nend of pass\n";
  const auto start = std::chrono::steady_clock::now();
  const CliRun run = Run("--simulate macro Tests:Read --loop 3");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);  // three "::sleep 100"
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, pass + pass + pass);

  // The quoted form of the Terminal's list, a named macro file, and a macro called by send.
  WriteWholeFile(folder_ / "other.mac", kMacros);
  std::filesystem::remove(folder_ / "Tagwright.mac");
  EXPECT_EQ(Run("--simulate macro '\"Tests:Read\"' --macro-file other.mac").out, pass);
  EXPECT_EQ(Run("--simulate send --macro-file other.mac version '\"Tests:Read\"'").out,
            "Plenivox 1.1\n" + pass);
}

TEST_F(CliTerminalTest, MacroResetInTheMiddleReopensAndGoesOn) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  // The protocol register's binary bit takes effect at the reset; the reopen finds the reader
  // in binary framing and the next line is sent as a binary frame.
  const CliRun run = Run("--simulate 'Zwyn 2.0' --fast --timeout 100 macro Tests:Framing");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "43\n5A 77 79 6E 20 32 2E 30\n");
}

TEST_F(CliTerminalTest, MacroEdgeCases) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  ASSERT_EQ(::mkfifo((folder_ / "pipe.mac").c_str(), 0600), 0);
  const struct {
    const char* arguments;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      // A reset as the first line ends the macro once the reader is open again.
      {"--simulate macro Tests:ResetFirst", 0, "", ""},
      {"--simulate macro Tests:Empty", 0, "", ""},
      {"--simulate macro Tests:Missing", 2, "", "No macro \"Tests:Missing\" in Tagwright.mac."},
      // A macro file that cannot be used is named as such, not as a file without the macro.
      {"--simulate macro Tests:Read --macro-file nothing.mac", 2, "", "Cannot open \"nothing.mac\""},
      {"--simulate macro Tests:Read --macro-file .", 2, "", "\".\" is not a regular file"},
      {"--simulate macro Tests:Read --macro-file pipe.mac", 2, "", "\"pipe.mac\" is not a regular file"},
      {"--simulate macro Tests:Read --macro-file /dev/zero", 2, "", "\"/dev/zero\" is not a regular file"},
      {"--simulate send version --macro-file pipe.mac", 2, "", "\"pipe.mac\" is not a regular file"},
      {"--simulate send version --macro-file nothing.mac", 0, "Plenivox 1.1\n", ""},
      {"--simulate send '\"Tests:Missing\"' version", 2, "Plenivox 1.1\n", "No macro"},
      {"--simulate macro", 2, "", "macro needs a NAME"},
      {"--simulate macro Tests:Read --loop many", 2, "", "--loop takes"},
      {"--simulate macro Tests:Read --fast", 2, "", "unknown macro option --fast"},
      {"--simulate send version --loop 2", 2, "", "unknown send option --loop"},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.arguments;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

// A macro file tests a reader: the summary line ends stdout, exit 7 says a check failed.
TEST_F(CliTerminalTest, ExpectationsDecideTheExitCode) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  const struct {
    const char* arguments;
    int exitCode;
    const char* out;
    const char* err;
  } cases[] = {
      {"--simulate macro Tests:Checks", 0, "Plenivox 1.1\n01\n2 of 2 expectations met\n", ""},
      {"--simulate macro Tests:CheckFails", 7, "Plenivox 1.1\n01\n1 of 2 expectations met\n",
       "Expectation failed: expected \"Zwyn\" got \"Plenivox 1.1\" (macro line 2)\n"},
      {"--simulate macro Tests:CheckFails --loop 2", 7,
       "Plenivox 1.1\n01\nPlenivox 1.1\n01\n2 of 4 expectations met\n", "Expectation failed"},
      {"--simulate macro Tests:BadCheck", 2, "Plenivox 1.1\n1 of 2 expectations met\n",
       "Malformed expectation \"::expect /(/\": the pattern is not a valid regular expression"},
      // Typed lines may hold what a macro file cannot: brackets.
      {"--simulate send 'read register:0A' '::expect /^[0-9A-F]{2}$/'", 0, "01\n1 of 1 expectations met\n", ""},
      {"--simulate send '::expect 01'", 7, "0 of 1 expectations met\n",
       "Expectation failed: expected \"01\" got no answer\n"},
      {"--simulate send version", 0, "Plenivox 1.1\n", ""},
  };
  for (const auto& c : cases) {
    const CliRun run = Run(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.arguments;
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "") << c.arguments;
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    }
  }
}

TEST_F(CliTerminalTest, EndlessMacroStopsOnInterruptAndSavesTheLog) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  BackgroundCli cli("--simulate --log-rtf loop.rtf macro Tests:Read --loop 0", folder_.Path());
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (cli.Out().find("end of pass\nPlenivox 1.1\n01\nend of pass\n") == std::string::npos &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(20ms);
  }
  cli.Signal(SIGINT);
  const CliRun run = cli.Wait(20s);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string doc = ReadWholeFile(folder_ / "loop.rtf");
  EXPECT_EQ(doc.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(doc.find("(pass)"), std::string::npos);
}

// The simulator killed during an endless macro, in both framings: the run ends at once with
// the device-gone message rather than timing out over and over.
TEST_F(CliTerminalTest, EndlessMacroEndsWhenTheDeviceIsGone) {
  WriteWholeFile(folder_ / "Tagwright.mac", kMacros);
  for (const char* framing : {"--protocol ascii --baud 9600", "--protocol binary --baud 115200"}) {
    auto sim = std::make_unique<SimulatorProcess>(std::string("--family 'Zwyn 2.1' --stations 1 ") + framing,
                                                  folder_.Path());
    ASSERT_FALSE(sim->Port().empty());
    BackgroundCli cli("--port " + sim->Port() + " " + framing + " --station 1 --timeout 100 macro Tests:Read --loop 0",
                      folder_.Path());
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (cli.Out().find("end of pass\n") == std::string::npos && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(20ms);
    }
    sim.reset();
    const CliRun run = cli.Wait(20s);
    EXPECT_EQ(run.exitCode, 4) << framing << "\n" << run.err;
    EXPECT_NE(run.err.find("The communication device is gone! Close the reader and open it again.\n"),
              std::string::npos) << framing << "\n" << run.err;
    EXPECT_EQ(run.err.find("No answer received"), std::string::npos) << framing << "\n" << run.err;
  }
}

}  // namespace
}  // namespace tw::test
