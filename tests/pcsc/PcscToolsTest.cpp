// Third-party PC/SC clients and the pcsc-sim script.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/pcsc/PcscFixture.h"

namespace tw::test {
namespace {

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST_F(PcscdTest, PcscToolsSeeTheReadersAndTalkToTheCard) {
  ProgramResult scan = RunProgram({"pcsc_scan", "-r"});
  EXPECT_EQ(scan.exitCode, 0) << scan.output;
  EXPECT_TRUE(Contains(scan.output, kKroReaderName)) << scan.output;
  EXPECT_TRUE(Contains(scan.output, kNeutralReaderName)) << scan.output;

  ASSERT_TRUE(pcscd_.SetCard(SimReader::Neutral, true));
  scan = RunProgram({"pcsc_scan", "-n", "-c", "-t", "1"});
  EXPECT_TRUE(Contains(scan.output, "3B 80 80 01 01")) << scan.output;

  const ProgramResult script = RunProgram(
      {"scriptor", "-r", std::string(kNeutralReaderName), "-p", "T=1"}, {}, "FF CA 00 00 00\n");
  EXPECT_EQ(script.exitCode, 0) << script.output;
  EXPECT_TRUE(Contains(script.output, "04 A2 24 1C 5E 31 80 90 00")) << script.output;
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Neutral), "transmit FFCA000000");
}

TEST(PcscSimScript, StartsSwitchesTheCardAndStops) {
  // The script leaves pcscd behind as an orphan; as its subreaper this process collects it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  SimPcscd folder;  // only its folder and environment: the script runs pcscd here
  ASSERT_TRUE(folder.Error().empty()) << folder.Error();
  pid_t pid = -1;
  struct StopAtEnd {
    const SimPcscd& folder;
    const pid_t& pid;
    ~StopAtEnd() {
      folder.Script({"stop"});
      if (pid > 0) waitpid(pid, nullptr, 0);
    }
  } stopAtEnd{folder, pid};
  ProgramResult start = folder.Script({"start"});
  ASSERT_EQ(start.exitCode, 0) << start.output;
  pid = static_cast<pid_t>(std::stol(start.output));
  ASSERT_GT(pid, 0);

  ProgramResult again = folder.Script({"start"});
  EXPECT_NE(again.exitCode, 0);
  EXPECT_TRUE(Contains(again.output, "already running")) << again.output;

  const ProgramResult scan = RunProgram({"pcsc_scan", "-r"});
  EXPECT_TRUE(Contains(scan.output, kKroReaderName)) << scan.output;
  EXPECT_EQ(folder.Script({"insert", "kro"}).exitCode, 0);
  EXPECT_TRUE(WaitForCard(kKroReaderName, true));
  EXPECT_EQ(folder.Script({"remove"}).exitCode, 0);
  EXPECT_TRUE(WaitForCard(kKroReaderName, false));
  EXPECT_NE(folder.Script({"set", "kro", "atr"}).exitCode, 0);
  EXPECT_NE(folder.Script({"insert", "nobody"}).exitCode, 0);

  ProgramResult stop = folder.Script({"stop"});
  EXPECT_EQ(stop.exitCode, 0) << stop.output;
  // stop returns once pcscd has exited: it only waits to be reaped.
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), pid);
  EXPECT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
  pid = -1;
  EXPECT_TRUE(ListPcscReaders().empty());
}

// The folder holds the pid that stop signals and the files pcscd reads: a folder that someone
// else could have prepared is refused by every command, and nothing planted in it is used.
TEST(PcscSimScript, RefusesAFolderOthersCanWrite) {
  SimPcscd folder;
  ASSERT_TRUE(folder.Error().empty()) << folder.Error();
  // A process that a planted pid file names.
  const pid_t bystander = fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    pause();
    _exit(0);
  }
  std::ofstream(folder.Folder() + "/pcscd.pid") << bystander << "\n";

  // In the user's own folder a pid that is no pcscd is left alone.
  EXPECT_EQ(folder.Script({"stop"}).exitCode, 0);
  EXPECT_EQ(kill(bystander, 0), 0);

  ASSERT_EQ(chmod(folder.Folder().c_str(), 0777), 0);
  const std::vector<std::vector<std::string>> commands{
      {"conf"}, {"stop"}, {"insert"}, {"remove", "kro"}, {"set", "kro", "atr=3B00"}, {"status"}};
  for (const auto& command : commands) {
    const ProgramResult run = folder.Script(command);
    EXPECT_NE(run.exitCode, 0) << command.front();
    EXPECT_TRUE(Contains(run.output, "writable by others")) << command.front() << ": " << run.output;
  }
  ASSERT_EQ(chmod(folder.Folder().c_str(), 0700), 0);

  // A symbolic link in place of the folder is refused too.
  const std::string link = folder.Folder() + "-link";
  ASSERT_EQ(symlink(folder.Folder().c_str(), link.c_str()), 0);
  std::vector<std::string> environment = folder.Environment();
  environment.front() = "TAGWRIGHT_PCSC_SIM_DIR=" + link;
  for (const char* command : {"conf", "stop", "insert"}) {
    const ProgramResult run = RunProgram({TW_PCSC_SIM_SCRIPT, command}, environment);
    EXPECT_NE(run.exitCode, 0) << command;
    EXPECT_TRUE(Contains(run.output, "not a folder of your own")) << command << ": " << run.output;
  }
  unlink(link.c_str());

  EXPECT_EQ(kill(bystander, 0), 0);
  kill(bystander, SIGKILL);
  waitpid(bystander, nullptr, 0);
}

}  // namespace
}  // namespace tw::test
