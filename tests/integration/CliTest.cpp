// tagwright-cli and tagwright-sim as a user runs them: separate processes, real pseudo-terminals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::array<char, 4096> chunk{};
    std::size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) text.append(chunk.data(), n);
    std::fclose(f);
  }
  return text;
}

CliRun RunCli(const std::string& arguments) {
  // Named for this process: other test processes (and other checkouts) share the folder.
  const std::string prefix = ::testing::TempDir() + "cli_" + std::to_string(::getpid());
  const std::string out = prefix + "_out.txt";
  const std::string err = prefix + "_err.txt";
  const std::string command = std::string(TAGWRIGHT_CLI) + " " + arguments + " >" + out + " 2>" + err;
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

TEST(Cli, IdentifiesTheSimulatedReader) {
  const CliRun run = RunCli("--simulate identify");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Reader: Plenivox 1.1\nDevice ID: ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("\nFamily: Plenivox\nProtocol: ascii\nBaud: 9600\n"), std::string::npos) << run.out;
}

TEST(Cli, SendsNamesAndRawCodesInBinaryFraming) {
  const CliRun run = RunCli("--simulate 'Zwyn 2.1' --baud 115200 --protocol binary send version 'read register:0A' 'rp:0 A'");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "5A 77 79 6E 20 32 2E 31\n01\n01\n");
}

struct ExitCase {
  const char* arguments;
  int exitCode;
  const char* message;
};

TEST(Cli, ExitCodesAndMessages) {
  // Commands that fit the data buffer but not one frame: LEN counts at most 255 bytes of code
  // and data, and an ISO command wrapped for "transfer data" at most 254.
  const std::string binaryTooLong = "--simulate 'Zwyn 2.1' --baud 9600 --protocol binary --station 1 send 'wb:" +
                                    std::string(510, 'A') + "'";
  const std::string isoTooLong = "--simulate 'Zwyn 2.1' send 'iso apdu:" + std::string(506, '0') + "'";
  const ExitCase cases[] = {
      {"", 2, "Usage"},
      {"--bogus identify", 2, "unknown option"},
      {"--port /dev/null frobnicate", 2, "unknown command"},
      {"--baud 9600 --simulate identify", 2, "--protocol"},
      // Only the rates the open offers: anything else would run the line at 9600 regardless.
      {"--baud 12345 --protocol ascii --simulate identify", 2, "--baud takes one of 9600"},
      {"--baud 0 --protocol ascii --simulate identify", 2, "--baud takes one of"},
      {"--baud 2147483648 --protocol ascii --simulate identify", 2, "--baud takes one of"},
      {"--baud 99999999999999999999 --protocol ascii --simulate identify", 2, "--baud takes one of"},
      {"list foo", 2, "list takes no arguments"},
      {"list --verbose foo", 2, "list takes no arguments other than --verbose"},
      // The fixed message, then the cause on the second line.
      {"--port /dev/tagwright-missing identify", 4,
       "Can not open communication device!\nNo such device: \"/dev/tagwright-missing\". "},
      {"--port lpt1 identify", 4, "Can not open communication device!\nNo such device: \"lpt1\". "},
      {"--port /dev/null identify", 4,
       "Can not open communication device!\nNot a serial device: \"/dev/null\" is a character device but not a "
       "terminal.\n"},
      {"--port /tmp identify", 4, "Can not open communication device!\nNot a serial device: \"/tmp\" is a directory.\n"},
      // A port name is a name: nothing in it reaches a shell.
      {"--port '/dev/$(id);id' identify", 4, "No such device: \"/dev/$(id);id\". "},
      {"--simulate --timeout 100 send 'use tagit'", 3,
       "No answer received within timeout. Increase timeout."},
      // With data as well: the data alone would reach the reader as a command.
      {"--simulate 'ISO 0.9v' --timeout 100 send 'highspeed select:02'", 3,
       "No answer received within timeout. Increase timeout."},
      {binaryTooLong.c_str(), 2, "The data does not fit into one command."},
      {isoTooLong.c_str(), 2, "The data does not fit into one command."},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
  }
}

// Every port the plain list offers is in the detailed one, marked as one this user can open.
TEST(Cli, VerboseListShowsEachPortAndWhetherItOpens) {
  const CliRun plain = RunCli("list");
  const CliRun verbose = RunCli("list --verbose");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  std::size_t start = 0;
  for (std::size_t end; (end = plain.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string port = plain.out.substr(start, end - start);
    if (!port.starts_with("/dev/")) continue;
    const std::size_t at = verbose.out.find(port + "\n");
    ASSERT_NE(at, std::string::npos) << port << "\n" << verbose.out;
    const std::size_t next = verbose.out.find("\n/", at + port.size());
    EXPECT_NE(verbose.out.substr(at, next - at).find("\n  can open: yes\n"), std::string::npos) << verbose.out;
  }
  // Every serial port says whether it can be opened.
  std::size_t ports = 0;
  std::size_t answers = 0;
  for (std::size_t at = 0; (at = verbose.out.find("/dev/", at)) != std::string::npos; ++at) ports += at == 0 || verbose.out[at - 1] == '\n';
  for (std::size_t at = 0; (at = verbose.out.find("  can open: ", at)) != std::string::npos; ++at) ++answers;
  EXPECT_EQ(ports, answers) << verbose.out;
}

TEST(Cli, HelpDocumentsEveryCommand) {
  const CliRun run = RunCli("--help");
  EXPECT_EQ(run.exitCode, 0);
  for (const char* word : {"--port", "--simulate", "--baud", "--protocol", "--fast", "--station",
                           "--timeout", "--trace", "identify", "stations", "send"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

// The stand-alone simulator serves two readers on a bus; the CLI finds both and warns.
TEST(SimulatorTool, ServesABusThatTheCliScans) {
  const std::string first = ::testing::TempDir() + "sim_first_line_" + std::to_string(::getpid()) + ".txt";
  // A file left by an earlier run would name that simulator's dead terminal.
  ::unlink(first.c_str());
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string command = std::string(TAGWRIGHT_SIM) +
                                " --family 'Plenivox 1.1' --protocol binary --baud 115200 --stations 1,2 --status-prefix >" + first;
    ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string path;
  for (int i = 0; i < 200 && path.empty(); ++i) {
    ::usleep(10000);
    const std::string text = ReadFile(first);
    if (text.find('\n') != std::string::npos) path = text.substr(0, text.find('\n'));
  }
  ASSERT_FALSE(path.empty());
  const CliRun identify = RunCli("--port " + path + " identify");
  EXPECT_EQ(identify.exitCode, 0) << identify.err;
  EXPECT_NE(identify.out.find("Protocol: binary\nBaud: 115200\n"), std::string::npos) << identify.out;
  EXPECT_NE(identify.err.find("Several readers answered"), std::string::npos) << identify.err;
  // Station 2 alone, with the status byte the readers put in front of every answer.
  const CliRun send = RunCli("--port " + path + " --station 2 send 'read register:0A'");
  EXPECT_EQ(send.exitCode, 0) << send.err;
  EXPECT_EQ(send.out, "[00] 02\n");
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
}

}  // namespace
