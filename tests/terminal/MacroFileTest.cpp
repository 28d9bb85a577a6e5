#include "terminal/MacroFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <filesystem>
#include <string>
#include <vector>

#include "terminal/MacroStore.h"
#include "tests/terminal/TempFolder.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using Lines = std::vector<std::string>;

// A literal with the zero bytes it contains.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  return std::string(text, N - 1);
}

TEST(ParseMacroText, TwoMacrosOneWithoutCommands) {
  const MacroTable table =
      ParseMacroText("[Tests:Read]\r\nselect\r\nread block:04\r\n\r\n[Tests:Empty]\r\n\r\n");
  EXPECT_EQ(table, (MacroTable{{"Tests:Read", {"select", "read block:04"}}, {"Tests:Empty", {}}}));
}

struct FileCase {
  const char* what;
  std::string text;
  MacroTable expected;
};

TEST(ParseMacroText, ReadsWhatCanBeRead) {
  const FileCase cases[] = {
      {"blank lines vanish, blanks inside a body stay",
       "[A]\r\nselect\r\n\r\n\r\n  read block:04  \r\nx\r\n\r\n",
       {{"A", {"select", "  read block:04  ", "x"}}}},
      {"name and body trimmed", "[ A ]\r\n  select  \r\n\r\n", {{"A", {"select"}}}},
      {"a name at the very end", "[A]\r\nx\r\n\r\n[Reset]", {{"A", {"x"}}, {"Reset", {}}}},
      {"later macro of the same name wins", "[A]\r\none\r\n\r\n[A]\r\ntwo\r\n\r\n", {{"A", {"two"}}}},
      {"CR-only line ends", "[A]\rselect\rread\r\r[B]\r\r", {{"A", {"select", "read"}}, {"B", {}}}},
      {"LF-only line ends", "[A]\nselect\nread\n\n[B]\n", {{"A", {"select", "read"}}, {"B", {}}}},
      {"missing closing bracket", "[Tests:A\r\nselect\r\n\r\n[Tests:B]\r\nread\r\n\r\n",
       {{"Tests:A", {"select"}}, {"Tests:B", {"read"}}}},
      {"missing closing bracket at the end", "[A]\r\nx\r\n\r\n[B", {{"A", {"x"}}, {"B", {}}}},
      {"stray closing bracket", "[A]\r\nx]\r\ny\r\n[B]\r\nz\r\n", {{"A", {"x"}}, {"y", {}}, {"B", {"z"}}}},
      {"empty key lines", "[]\r\nx\r\n[ ]\r\n[A]\r\ny\r\n", {{"x", {}}, {"A", {"y"}}}},
      {"binary junk inside and between macros", Raw("[A]\r\nse\0l\xff\r\n\r\n\x01\x02\r\n[B]\r\nz\r\n"),
       {{"A", {Raw("se\0l\xff"), "\x01\x02"}}, {"B", {"z"}}}},
      {"junk glued before the first macro", Raw("\x7f\x00junk\r\n[A]\r\nx\r\n"),
       {{Raw("\x7f\x00junk"), {}}, {"A", {"x"}}}},
      {"nothing", "", {}},
      {"only brackets", "[[]]][", {}},
  };
  for (const FileCase& c : cases) {
    EXPECT_EQ(ParseMacroText(c.text), c.expected) << c.what;
  }
}

TEST(ParseMacroText, HugeBodiesLoadWhole) {
  std::string text = "[Big:Lines]\r\n";
  const std::string line(48, 'A');
  for (int i = 0; i < 200000; ++i) text += line + "\r\n";
  text += "\r\n[Big:OneLine]\r\n" + std::string(10 << 20, 'B') + "\r\n\r\n[Small]\r\nx\r\n";
  ASSERT_GT(text.size(), 20000000u);

  const MacroTable table = ParseMacroText(text);
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("Big:Lines").size(), 200000u);
  EXPECT_EQ(table.at("Big:OneLine"), Lines{std::string(10 << 20, 'B')});
  EXPECT_EQ(table.at("Small"), Lines{"x"});
}

TEST(FormatMacroText, KeyLinesCommandLinesAndAnEmptyLine) {
  const MacroTable table{{"Tests:Read", {"select", "read block:04"}}, {"Other:Reset", {}}};
  EXPECT_EQ(FormatMacroText(table), "[Other:Reset]\r\n\r\n[Tests:Read]\r\nselect\r\nread block:04\r\n\r\n");
}

TEST(FormatMacroText, RoundTripsThroughParsing) {
  const MacroTable table{
      {"Tests:Read", {"(step 1)select", "read block:0 4", "::sleep 100", "x  y", "transfer data:0A<cr>"}},
      {"Tests:Empty", {}},
      {"Other:Reset", {"reset"}},
      {"Odd \x01\xE9:name (2)", {"::msg Hello World", "a\tb"}},
  };
  EXPECT_EQ(ParseMacroText(FormatMacroText(table)), table);
}

class MacroFileTest : public ::testing::Test {
 protected:
  fs::path File() const { return folder_ / std::string(kMacroFileName); }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempFolder folder_;
  const MacroTable old_{{"Tests:Read", {"select", "read block:04"}}};
};

TEST_F(MacroFileTest, SaveAndLoad) {
  EXPECT_TRUE(LoadMacroFile(File()).empty());
  ASSERT_TRUE(SaveMacroFile(File(), old_));
  EXPECT_EQ(ReadBytes(File()), FormatMacroText(old_));
  EXPECT_EQ(LoadMacroFile(File()), old_);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Tagwright.mac"});
}

TEST_F(MacroFileTest, KeyWithoutFolderIsSavedUnderOther) {
  WriteBytes(File(), "[Reset]\r\nx\r\n\r\n");
  const MacroStore dialog(LoadMacroFile(File()));
  EXPECT_EQ(dialog.Folders(), std::vector<std::string>{"Other"});
  ASSERT_TRUE(SaveMacroFile(File(), dialog.Table()));
  EXPECT_EQ(ReadBytes(File()), "[Other:Reset]\r\nx\r\n\r\n");
}

// The write fails half-way (file size limit) in a child process: the old file must stay whole
// and no temporary file may be left behind.
TEST_F(MacroFileTest, FailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(SaveMacroFile(File(), old_));
  MacroTable big;
  for (int i = 0; i < 1000; ++i) big["Big:M" + std::to_string(i)] = Lines(20, std::string(40, 'c'));

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    ::_exit(SaveMacroFile(File(), big) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(LoadMacroFile(File()), old_);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Tagwright.mac"});
}

TEST_F(MacroFileTest, SaveThatCannotHappenChangesNothing) {
  EXPECT_FALSE(SaveMacroFile(folder_ / "missing" / "Tagwright.mac", old_));
  fs::create_directory(folder_ / "adir");
  EXPECT_FALSE(SaveMacroFile(folder_ / "adir", old_));
  EXPECT_TRUE(fs::is_directory(folder_ / "adir"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"adir"});
}

TEST_F(MacroFileTest, SaveKeepsLinkAndPermissions) {
  WriteBytes(folder_ / "real.mac", "[Old]\r\n\r\n");
  ASSERT_EQ(::chmod((folder_ / "real.mac").c_str(), 0640), 0);
  fs::create_symlink("real.mac", File());

  ASSERT_TRUE(SaveMacroFile(File(), old_));
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(folder_ / "real.mac"), FormatMacroText(old_));
  EXPECT_EQ(fs::status(folder_ / "real.mac").permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(MacroFileTest, LoadingAPipeDoesNotBlock) {
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  auto loaded = std::async(std::launch::async, [this] { return LoadMacroFile(File()); });
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Give the blocked open its writer so that the test can end.
    const int writer = ::open(File().c_str(), O_WRONLY | O_NONBLOCK);
    loaded.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "loading a pipe blocked";
  }
  EXPECT_TRUE(loaded.get().empty());
}

}  // namespace
}  // namespace tw
