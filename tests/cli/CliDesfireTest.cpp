// tagwright-cli page DESFire and desfire ls against the simulated DESFire card (and its SAM),
// as separate processes: a card built through the page's items and listed back, in both
// framings, with and without a key, and the refusals a user meets.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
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

// The key from a file, as the process list must not show it: the same tree as with --key; an
// 8-byte key on a line ending in CR LF is read as such and refused by the card.
TEST_P(CliDesfireTest, AKeyFileListsTheCardAsTheKeyWould) {
  CliRun run = RunCli(Device() + kBuild, folder_.Path());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  WriteWholeFile(folder_ / "card.key", "00000000000000000000000000000000\n");
  WriteWholeFile(folder_ / "wrong.key", "0011223344556677\r\n");
  for (const char* name : {"card.key", "wrong.key"}) {
    std::filesystem::permissions(folder_ / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }

  run = RunCli(Device() + "desfire ls --key-file 0:card.key", folder_.Path());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, std::string("card\n  authenticated with key 0\n  application A1A2A3\n    authenticated with key 0\n") +
                         (kTree + std::string("card\n  application A1A2A3\n").size()));
  EXPECT_EQ(run.err, "");

  run = RunCli(Device() + "desfire ls --key-file 0:wrong.key", folder_.Path());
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

// Key files that cannot serve: exit 2 and a message naming the fault, before any device is
// opened (the port does not exist: a good key file gets as far as that).
TEST(CliDesfireRefusals, KeyFilesThatCannotServeAreRefusedBeforeAnythingIsSent) {
  ScratchFolder folder;
  WriteWholeFile(folder / "short.key", "0123456789ABCDE\n");
  WriteWholeFile(folder / "odd.key", std::string(24, 'A') + "\n");
  WriteWholeFile(folder / "long.key", std::string(34, 'A') + "\n");
  WriteWholeFile(folder / "text.key", "not a key at all, really!!!!!!!!\n");
  WriteWholeFile(folder / "empty.key", "");
  WriteWholeFile(folder / "huge.key", std::string(1 << 20, 'A'));
  WriteWholeFile(folder / "good.key", std::string(32, '0') + "\n");
  ASSERT_EQ(mkfifo((folder / "fifo.key").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "dir.key");
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--key-file 0:short.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:odd.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:long.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:text.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:empty.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:huge.key", "must hold one line of 16 or 32 hex digits"},
      {"--key-file 0:fifo.key", "not a regular file"},
      {"--key-file 0:dir.key", "not a regular file"},
      {"--key-file 0:missing.key", "Unable to read the key file! (No such file or directory)"},
      {"--key-file good.key", "--key-file takes KEYNO:FILE"},
      {"--key-file 0:", "--key-file takes KEYNO:FILE"},
      {"--key-file 123:good.key", "the key number is one or two hex digits"},
      {"--key-file", "--key-file needs KEYNO:FILE"},
      {"--key-file 0:good.key --key 0:00000000000000000000000000000000", "give one --key or --key-file"},
      {"--key-file 0:good.key --key-file 0:good.key", "give one --key or --key-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run =
        RunCli(std::string("--port ./no-reader desfire ls ") + c.arguments, folder.Path());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("no-reader"), std::string::npos) << run.err;
  }
  const CliRun run = RunCli("--port ./no-reader desfire ls --key-file 0:good.key", folder.Path());
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_NE(run.err.find("No such device: \"./no-reader\""), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tw::test
