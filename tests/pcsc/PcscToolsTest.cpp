// Third-party PC/SC clients and the pcsc-sim script.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "PcscFixture.h"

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
  SimPcscd folder;  // only its folder and environment: the script runs pcscd here
  ASSERT_TRUE(folder.Error().empty()) << folder.Error();
  struct StopAtEnd {
    const SimPcscd& folder;
    ~StopAtEnd() { folder.Script({"stop"}); }
  } stopAtEnd{folder};
  ProgramResult start = folder.Script({"start"});
  ASSERT_EQ(start.exitCode, 0) << start.output;
  const pid_t pid = static_cast<pid_t>(std::stol(start.output));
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
  // Stopped means gone or at most waiting to be reaped.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (stat >> pidField >> name >> state) {
    EXPECT_EQ(state, "Z");
  }
  EXPECT_TRUE(ListPcscReaders().empty());
}

TEST(PcscSimScript, RefusesAFolderOthersCanWrite) {
  SimPcscd folder;
  ASSERT_TRUE(folder.Error().empty()) << folder.Error();
  ASSERT_EQ(chmod(folder.Folder().c_str(), 0777), 0);
  const ProgramResult conf = folder.Script({"conf"});
  EXPECT_NE(conf.exitCode, 0);
  EXPECT_TRUE(Contains(conf.output, "writable by others")) << conf.output;
}

}  // namespace
}  // namespace tw::test
