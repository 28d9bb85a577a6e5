// tagwright-cli page: card pages driven from the command line against the simulator, as
// separate processes. The byte trace (stderr) shows what reached the line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

struct PageCase {
  friend void PrintTo(const PageCase& c, std::ostream* out) { *out << c.arguments; }

  const char* name;
  const char* arguments;
  int exitCode;
  const char* out;      // stdout, exactly; null: not checked
  const char* err;      // must appear on stderr (the trace among it); empty: not checked
  const char* notSent;  // must not appear on stderr; empty: not checked
};

class CliPageTest : public ::testing::TestWithParam<PageCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(CliPageTest, DrivesThePageAsItsWindowDoes) {
  const PageCase& c = GetParam();
  const CliRun run = RunCli(c.arguments, folder_.Path());
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  if (c.out != nullptr) {
    EXPECT_EQ(run.out, c.out);
  }
  EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  if (*c.notSent != '\0') {
    EXPECT_EQ(run.err.find(c.notSent), std::string::npos) << run.err;
  }
}

// The simulated "Zwyn 2.2" answers a read of register 0A with 01 and "?" to what it does not
// take.
INSTANTIATE_TEST_SUITE_P(
    Items, CliPageTest,
    ::testing::Values(
        PageCase{"KeyValueThenAction",
                 "--simulate 'Zwyn 2.2' --trace page StandardOperations Register=0A register-read",
                 0, "01\n", ">>rp0A", ""},
        PageCase{"SectionAndActionIgnoreCase",
                 "--simulate 'Zwyn 2.2' --trace page standardoperations Register=0A REGISTER-READ",
                 0, "01\n", ">>rp0A", ""},
        PageCase{"ListByIndex",
                 "--simulate 'Zwyn 2.2' --trace page Ticketing KeyType=1 Key=2 login",
                 0, nullptr, ">>l01BB6A0F3DB5C28E", ""},
        PageCase{"ListByItemText",
                 "--simulate 'Zwyn 2.2' --trace page Ticketing KeyType=bb Key=8b47e0d2196c login",
                 0, nullptr, ">>l01BB8B47E0D2196C", ""},
        PageCase{"OtherListTextStandsAsTyped",
                 "--simulate 'Zwyn 2.2' --trace page Ticketing KeyType=7 Key=A0A1A2A3A4 login",
                 0, nullptr, ">>l010700A0A1A2A3A4", ""},
        PageCase{"CarriageReturnKey",
                 "--simulate 'Zwyn 2.2' --trace page StandardOperations 'Key=<CR>' login",
                 0, nullptr, ">>l01AA\r", ""},
        PageCase{"TicketingPadsWhileOpen",
                 "--simulate 'Zwyn 2.2' --trace page Ticketing Block=5 ValueBlockData=FF write",
                 0, nullptr, ">>wv05000000FF", ""},
        PageCase{"CopyData",
                 "--simulate 'Zwyn 2.2' --trace page Ticketing Block=04 Destination=06 copy",
                 0, nullptr, ">>=0406", ""},
        PageCase{"SendSetsBitSeven",
                 "--simulate 'Zwyn 2.2' --trace page StandardOperations UserPortValue=7F userport-send",
                 0, nullptr, ">>pwFF", ""},
        PageCase{"DisabledActionNamesTheRule",
                 "--simulate 'Zwyn 2.0' page StandardOperations userport-send",
                 2, "", "Zwyn 2.2", ""},
        PageCase{"CommandTheFirmwareLacks",
                 "--simulate 'ISO 0.9v' page Ticketing read",
                 2, "", "lacks \"read vblock\"", ""},
        PageCase{"LockWithoutTerminalSendsNothing",
                 "--simulate 'Zwyn 2.2' --trace page StandardOperations Block=05 block-lock </dev/null",
                 2, "", "no terminal", ">>k"},
        PageCase{"LockAnsweredByYes",
                 "--simulate 'Zwyn 2.2' --trace page --yes StandardOperations Block=05 block-lock </dev/null",
                 0, nullptr, ">>k05", ""},
        PageCase{"ErrorLineExitsSix",
                 "--simulate 'Zwyn 2.2' --trace page StandardOperations BlockData=$(printf '%0600d' 0) block-write",
                 6, "", "The data does not fit into one command.", ">>wb"},
        PageCase{"JewelGetUidFeedsTheNextFrame",
                 "--simulate 'Zwyn 2.2' --card jewel:0A0B0C0D page JewelTag get-uid Add=08 read",
                 0, "0008E1\n", "", ""},
        PageCase{"JewelWriteThenRead",
                 "--simulate 'Plenivox 1.0' --card jewel --trace page JewelTag UID=01020304 Add=10 Data=5A write-e read",
                 0, "00105A\n00105A\n", ">>t0001070100000053", ""},
        PageCase{"JewelFrameEndsWithItsCrc",
                 "--simulate 'Zwyn 2.2' --card jewel --trace page jeweltag UID=01020304 read",
                 0, "0008E1\n", ">>t000100012FFFFFF7", ""},
        PageCase{"JewelWithoutTagExitsSix",
                 "--simulate 'Zwyn 2.2' --card none --trace page JewelTag get-uid",
                 6, "", "Error with Request A command!", ">>t0001070100000078"},
        PageCase{"JewelDisabledOnZwyn20",
                 "--simulate 'Zwyn 2.0' --card jewel page JewelTag read",
                 2, "", "Zwyn 2.1", ""},
        PageCase{"UnknownKeyTouchesNoDevice",
                 "--port /dev/null/none page Ticketing Colour=red read",
                 2, "", "has no key Colour", ""},
        PageCase{"UnknownSection",
                 "--simulate page Register Block=01",
                 2, "", "sections: StandardOperations", ""},
        // A my-d card in the field: page 2000h holds "my-d".
        PageCase{"MyDAuthenticateThenRead",
                 "--simulate 'Plenivox 1.1' --card myd --trace page MyD-S authenticate send",
                 0, "00\n6D792D6400000000\n", ">>as20651714993642177226323897", ""},
        PageCase{"MyDAddressedWriteWithMacBinary",
                 "--simulate 'Plenivox 1.1' --card myd --protocol binary --baud 460800 --trace page MyD-S "
                 "AdressedMode=1 UID=E005101122334455 useMAC=1 authenticate Command=5 Data=A0A1A2A3A4A5A6A7 send",
                 0, "00\nA0 A1 A2 A3 A4 A5 A6 A7\n",
                 ">>02 01 16 7A 13 C0 E0 05 10 11 22 33 44 55 B0 00 20 A0 A1 A2 A3 A4 A5 A6 A7", ""},
        PageCase{"MyDUnselectedCardStaysSilent",
                 "--simulate 'Plenivox 1.1' --card myd --trace page MyD-S Page=20 Data=123 send",
                 0, "N\n", ">>z05201000201230", ""},
        PageCase{"MyDCommandOutsideTheList",
                 "--simulate 'Plenivox 1.1' --card myd --trace page MyD-S Command=9 send",
                 6, "", "No my-d command is selected.", ">>z"},
        PageCase{"MyDNeedsPlenivox",
                 "--simulate 'Zwyn 2.2' --card myd page MyD-S send",
                 2, "", "needs a Plenivox 1 firmware", ""}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Runs the CLI on a pseudo-terminal, answers its first question with `answer` and returns all
// it wrote to the terminal (stdout and stderr, with the echo of the answer).
std::string RunOnTerminal(const std::string& arguments, const std::string& answer) {
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const std::string command = std::string(TAGWRIGHT_CLI) + " " + arguments;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string shown;
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd ready{terminal, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // the program ended and the terminal hung up
    shown.append(buffer, static_cast<std::size_t>(got));
    if (!answered && shown.find("[y/N]") != std::string::npos) {
      const std::string line = answer + "\n";
      EXPECT_EQ(write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
      answered = true;
    }
  }
  close(terminal);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(answered) << shown;
  return shown;
}

TEST(CliPageQuestionTest, LockAsksOnTheTerminalAndSendsOnlyOnYes) {
  const std::string lock = "--simulate 'Zwyn 2.2' --trace page StandardOperations Block=05 block-lock";
  const std::string yes = RunOnTerminal(lock, "y");
  EXPECT_NE(yes.find("Do you really want to lock the block 05 permanently? [y/N]"), std::string::npos)
      << yes;
  EXPECT_NE(yes.find(">>k05"), std::string::npos) << yes;
  for (const char* no : {"n", ""}) {
    const std::string shown = RunOnTerminal(lock, no);
    EXPECT_EQ(shown.find(">>k"), std::string::npos) << shown;
  }
}

TEST(CliPageCardFileTest, AMyDCardKeepsWhatThePageWroteForTheNextRun) {
  ScratchFolder folder;
  CliRun run = RunCli("--simulate 'Plenivox 1.1' --card myd --card-file card.txt page MyD-S authenticate "
                      "Command=5 Data=01020304050607080A0B send",
                      folder.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "00\n0102030405060708\n");
  EXPECT_NE(ReadWholeFile(folder / "card.txt").find("type myd\nuid E005101122334455\n00 01020304050607080A0B"),
            std::string::npos);
  run = RunCli("--simulate 'Plenivox 1.1' --card-file card.txt page MyD-S authenticate send", folder.Path());
  EXPECT_EQ(run.out, "00\n0102030405060708\n") << run.err;
}

TEST(CliPageSettingsTest, SettingsFileLoadsThePagesFirst) {
  ScratchFolder folder;
  WriteWholeFile(folder / "setup.cfg",
                 "[Register]\r\n\r\n[StandardOperations]\r\nBlock = 07\r\nRegister = 0A\r\n\r\n"
                 "[Ticketing]\r\nBlock = 09\r\n\r\n");
  CliRun run = RunCli("--simulate 'Zwyn 2.2' --trace --settings setup.cfg page StandardOperations block-read",
                      folder.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(">>rb07"), std::string::npos) << run.err;
  // Later items override what the file set.
  run = RunCli("--simulate 'Zwyn 2.2' --trace --settings setup.cfg page Ticketing Block=0B read", folder.Path());
  EXPECT_NE(run.err.find(">>rv0B"), std::string::npos) << run.err;
  // A file that cannot be used is refused before any device is opened.
  run = RunCli("--port /dev/null/none --settings missing.cfg page Ticketing read", folder.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("missing.cfg"), std::string::npos) << run.err;
  run = RunCli("--simulate --settings . page Ticketing read", folder.Path());
  EXPECT_EQ(run.exitCode, 2) << run.err;
}

TEST(CliPageLogTest, LogRtfHoldsTheAnswersAndThePagesMessages) {
  ScratchFolder folder;
  const CliRun run = RunCli(
      "--simulate 'Zwyn 2.2' --log-rtf run.rtf page StandardOperations Register=0A register-read "
      "BlockData=$(printf '%0600d' 0) block-write",
      folder.Path());
  EXPECT_EQ(run.exitCode, 6) << run.err;
  const std::string rtf = ReadWholeFile(folder / "run.rtf");
  EXPECT_NE(rtf.find("01"), std::string::npos);
  EXPECT_NE(rtf.find("The data does not fit into one command."), std::string::npos);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// The key store of a simulated Plenivox reader through the Key management page, the login key
// taken from a file.
TEST(CliKeyManagementTest, ASessionWithTheLoginKeyFromAFile) {
  ScratchFolder folder;
  WriteWholeFile(folder / "login.key", "7B2E05C9A1D4386F0E5A92C7B13D684E\n");
  std::filesystem::permissions(folder / "login.key", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  CliRun run = RunCli("--simulate 'Plenivox 1.1' page KeyManagement --key-file login.key get-status login "
                      "KeyType=Mifare KeyData=A0A1A2A3A4A5 add-key get-status AccessRightsData=BEEF access-write "
                      "access-read reset-table get-status logout",
                      folder.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // "F" before the login, "L", the new key's index, the Mifare keys, the access rights.
  EXPECT_EQ(run.out, "F\nL\n00\n0100\n00\nBEEF\n00\n00\n00\n");
  EXPECT_EQ(run.err.find("7B2E05C9"), std::string::npos) << run.err;

  // A wrong key: "X", and the trace shows the 8-byte key's two steps.
  run = RunCli("--simulate 'Plenivox 1.1' --trace page KeyManagement LoginKey=0123456789ABCDEF login", folder.Path());
  EXPECT_EQ(run.out, "X\n");
  EXPECT_NE(run.err.find(">>ar010100"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(">>ar02"), std::string::npos) << run.err;
}

TEST(CliKeyManagementTest, KeyFilesThatCannotServeAreRefusedBeforeAnythingIsSent) {
  ScratchFolder folder;
  WriteWholeFile(folder / "short.key", "0123\n");
  WriteWholeFile(folder / "long.key", std::string(40, 'A') + "\n");
  WriteWholeFile(folder / "text.key", "not a key at all, really!!!!!!!\n");
  ASSERT_EQ(mkfifo((folder / "fifo.key").c_str(), 0600), 0);
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"page KeyManagement --key-file short.key login", "16 or 32 hex digits"},
      {"page KeyManagement --key-file long.key login", "16 or 32 hex digits"},
      {"page KeyManagement --key-file text.key login", "16 or 32 hex digits"},
      {"page KeyManagement --key-file fifo.key login", "not a regular file"},
      {"page KeyManagement --key-file . login", "not a regular file"},
      {"page KeyManagement --key-file missing.key login", "Unable to read the key file!"},
      {"page KeyManagement login --key-file", "--key-file needs a FILE"},
      {"page MyD-S --key-file short.key send", "KeyManagement page only"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(std::string("--simulate 'Plenivox 1.1' --trace ") + c.arguments, folder.Path());
    EXPECT_EQ(run.exitCode, 2) << c.arguments << '\n' << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << '\n' << run.err;
    EXPECT_EQ(run.err.find(">>"), std::string::npos) << c.arguments << '\n' << run.err;
  }
  // Another family: every action disabled, naming the rule.
  const CliRun run = RunCli("--simulate 'Zwyn 2.0' page KeyManagement login", folder.Path());
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("needs a reader with a Plenivox 1 firmware"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tw::test
