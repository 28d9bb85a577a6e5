// tagwright-cli page DESFire and desfire ls against the simulated DESFire card (and its SAM),
// as separate processes: a card built through the page's items and listed back, in both
// framings, with and without a key, and the refusals a user meets.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliProcess.h"

namespace tw::test {
namespace {

constexpr const char* kBuild =
    "page DESFire \"Command=Create Application\" Data=A1A2A30F02 send select-app AppID=A1A2A3 select-app "
    "FileID=01 ComSet=03 Access=1000 set-file-settings \"Command=Create Standard Data File\" Data=400000 send "
    "FileID=02 ComSet=01 Access=EEEE set-file-settings \"Command=Create Value File\" "
    "Data=00000000E80300000A00000001 send get-file-ids";

constexpr const char* kTree =
    "card\n"
    "  application A1A2A3\n"
    "    file 01: standard data file, 64 bytes, enciphered, access 1000 (read key 0, write key 0, read&write "
    "key 1, change key 0)\n"
    "    file 02: value file, limits 0..1000, limited credit 0 (on), MACed, access EEEE (read free, write free, "
    "read&write free, change free)\n";

class CliDesfireTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Device() const {
    return std::string("--simulate 'Plenivox 1.1' --card desfire --card-file card.txt ") + GetParam() + " ";
  }
  ScratchFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(Framings, CliDesfireTest,
                         ::testing::Values("", "--protocol binary --baud 460800"),
                         [](const auto& info) { return std::string(info.param).empty() ? "Ascii" : "Binary"; });

TEST_P(CliDesfireTest, APageBuiltCardListsAsATree) {
  const bool ascii = std::string(GetParam()).empty();
  CliRun run = RunCli(Device() + kBuild, folder_.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Seven answers of status 00, then the file IDs.
  const std::string done = "00\n00\n00\n00\n00\n00\n00\n";
  EXPECT_EQ(run.out, done + (ascii ? "000102\n" : "00 01 02\n"));

  run = RunCli(Device() + "desfire ls", folder_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kTree);

  run = RunCli(Device() + "desfire ls --key 0:00000000000000000000000000000000", folder_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string("card\n  authenticated with key 0\n  application A1A2A3\n    authenticated with key 0\n") +
                         (kTree + std::string("card\n  application A1A2A3\n").size()));

  // A wrong key is refused where it is tried; the tree is still shown, and the exit says so.
  run = RunCli(Device() + "desfire ls --key 0:0011223344556677", folder_.Path());
  EXPECT_EQ(run.exitCode, 6) << run.err;
  EXPECT_NE(run.out.find("  authentication with key 0 refused: S91AE\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("file 02: value file"), std::string::npos) << run.out;
}

TEST_P(CliDesfireTest, SamModesSwitchAndSelectAnswersTagAndSam) {
  const bool ascii = std::string(GetParam()).empty();
  const CliRun run = RunCli(Device() + "page DESFire sam-1 select-app sam-off sam-off", folder_.Path());
  // The second sam-off finds its button disabled: no SAM mode is on.
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find("sam-off is disabled: no SAM mode is on"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, ascii ? "01\nTag 00\nSAM 9000\n00\n" : "01\nTag 00\nSAM 90 00\n00\n");
}

TEST(CliDesfireRefusals, TheCommandLineSaysWhatIsWrong) {
  struct Case {
    const char* arguments;
    int exitCode;
    const char* err;
  };
  const Case cases[] = {
      {"--simulate 'Plenivox 1.1' --card desfire desfire ls --key 0:123", 2, "the key is 16 hex digits"},
      {"--simulate 'Plenivox 1.1' --card desfire desfire list", 2, "desfire takes the action ls"},
      {"--simulate 'Plenivox 1.1' --card none desfire ls", 3, "No DESFire card in the reader's field."},
      {"--simulate 'Mifare 1.0' --card desfire desfire ls", 2, "has no DESFire command layer"},
      {"--simulate 'Mifare 1.0' --card desfire page DESFire send", 2, "has no DESFire command layer"},
      {"--simulate 'Plenivox 1.1' --card desfire page DESFire Command=99 send", 6, "No DESFire command is selected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    ScratchFolder folder;
    const CliRun run = RunCli(c.arguments, folder.Path());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tw::test
