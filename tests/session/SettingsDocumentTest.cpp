/*
 * Runs SettingsDocument's Save and Open, and AtomicFileWriter beneath them, against real files in
 * a fresh temporary directory for each test. A FakeSectionOwner attached as the "Register" section
 * supplies the saved fields, takes the loaded ones and counts its loads. The tests check several
 * things. Nothing is read or written without an open reader, and a save writes exactly
 * SettingsSections::Store(). Permissions and followable links are kept, and a failed save leaves
 * the old file and no temporary file. Non-regular and oversized files are refused, and only the
 * keys that match are loaded.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session/AtomicFileWriter.h"
#include "session/SettingsDocument.h"
#include "tests/support/FakeSectionOwner.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// Members are built in declaration order, so sections exists before document takes it. SetUp
// attaches reg and only then gives it the known values that saves write and loads must restore.
class SettingsDocumentTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array rather
    // than a literal.
    char pattern[] = "/tmp/tw-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_TRUE(sections.Attach(reg));
    reg.number = 12;
    reg.reg = 0xAB;
    reg.text = "abc";
  }
  // remove_all also deletes whatever a failing test left behind, links and FIFOs included.
  void TearDown() override { fs::remove_all(dir); }

  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  static void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names are sorted so comparisons do not depend on directory order. Tests use this list to
  // prove that no temporary file was left beside the target.
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir;
  SettingsSections sections;
  FakeSectionOwner reg{"Register"};
  SettingsDocument document{sections};
};

TEST_F(SettingsDocumentTest, SaveWritesTheSectionsAndOpenReadsThemBack) {
  const std::string path = PathOf("setup.cfg");
  ASSERT_TRUE(document.Save(path, true).ok());
  EXPECT_EQ(ReadFile(path), sections.Store());
  // rfind(..., 0) == 0 checks that the file starts with this text. Lines end in CRLF, Reg is
  // written in upper-case hex, and a blank line closes the section.
  EXPECT_EQ(ReadFile(path).rfind("[Register]\r\nNumber = 12\r\nReg = AB\r\nText = abc\r\n\r\n", 0),
            0u);

  // Zeroing the fields first shows that the values after Open come from the file.
  reg.number = 0;
  reg.reg = 0;
  reg.text.clear();
  const auto opened = document.Open(path, true);
  ASSERT_TRUE(opened.ok()) << opened.message;
  EXPECT_EQ(reg.number, 12);
  EXPECT_EQ(reg.reg, 0xAB);
  EXPECT_EQ(reg.text, "abc");
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"setup.cfg"});
}

// A false second argument means no reader is open. Save must then neither overwrite an existing
// file nor create a new one, and Open must not call the section's load at all.
TEST_F(SettingsDocumentTest, WithoutAnOpenReaderNothingIsReadOrWritten) {
  const std::string existing = PathOf("old.cfg");
  const std::string oldContent = "[Register]\r\nNumber = 99\r\n\r\n";
  WriteFile(existing, oldContent);

  const auto saved = document.Save(existing, false);
  EXPECT_EQ(saved.status, SettingsDocument::Status::kNoReaderOpen);
  EXPECT_EQ(saved.message, "No reader opened!");
  EXPECT_EQ(ReadFile(existing), oldContent);

  EXPECT_EQ(document.Save(PathOf("new.cfg"), false).status,
            SettingsDocument::Status::kNoReaderOpen);
  EXPECT_FALSE(fs::exists(PathOf("new.cfg")));

  const auto opened = document.Open(existing, false);
  EXPECT_EQ(opened.status, SettingsDocument::Status::kNoReaderOpen);
  EXPECT_EQ(opened.message, "No reader opened!");
  EXPECT_EQ(reg.number, 12);
  EXPECT_EQ(reg.loads, 0);
}

// Saving through a link writes its target, keeps the link a link and keeps mode 0640. No temporary
// file remains beside them.
TEST_F(SettingsDocumentTest, SaveKeepsPermissionsAndSymbolicLinks) {
  const std::string target = PathOf("target.cfg");
  const std::string link = PathOf("link.cfg");
  WriteFile(target, "old");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink("target.cfg", link.c_str()), 0);

  ASSERT_TRUE(document.Save(link, true).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(target), sections.Store());
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"link.cfg", "target.cfg"}));
}

// A link another user planted in a shared sticky folder (as in /tmp) must not make us replace
// the file it points to; an export refuses every link.
TEST_F(SettingsDocumentTest, LinksAreFollowedOnlyWhereTheKernelWouldFollowThem) {
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string target = PathOf("victim.cfg");
  WriteFile(target, "old");
  const std::string link = (shared / "link.cfg").string();
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  // Our own link is followed; as an export it is refused.
  EXPECT_FALSE(AtomicFileWriter::Replace(link, "new", AtomicFileWriter::Links::kRefuse).ok);
  EXPECT_EQ(ReadFile(target), "old");
  ASSERT_TRUE(AtomicFileWriter::Replace(link, "new").ok);
  EXPECT_EQ(ReadFile(target), "new");

  // Changing a link's owner needs privilege, so without it the planted-link half is skipped.
  if (lchown(link.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "giving the link away needs root";
  const AtomicFileWriter::Result planted = AtomicFileWriter::Replace(link, "evil");
  EXPECT_FALSE(planted.ok);
  EXPECT_NE(planted.message.find("symbolic link"), std::string::npos) << planted.message;
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_TRUE(fs::is_symlink(link));
}

// A write that fails half-way (here: the file size limit) must leave the old file whole and
// no temporary file behind. The limit applies to the whole process, so a child runs the save.
TEST_F(SettingsDocumentTest, FailedSaveLeavesTheOldFileWhole) {
  const std::string path = PathOf("keep.cfg");
  const std::string oldContent = "[Register]\r\nNumber = 99\r\n\r\n";
  WriteFile(path, oldContent);
  reg.text = std::string(64 * 1024, 'A');

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto result = document.Save(path, true);
    // The exit code carries the verdict to the parent. _exit skips atexit handlers and stdio
    // flushing that belong to the parent's copy of the test run.
    _exit(result.status == SettingsDocument::Status::kFileError && !result.message.empty() ? 0
                                                                                            : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old content and a directory holding only keep.cfg show the failed save was neither applied
  // in part nor left a temporary file.
  EXPECT_EQ(ReadFile(path), oldContent);
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"keep.cfg"});
}

// Three unusable paths are tried: a missing parent folder, whose message must contain the path; a
// directory, whose contents must survive; and an empty path.
TEST_F(SettingsDocumentTest, SaveToUnusablePathsFailsAndLeavesNoTrace) {
  const auto noDir = document.Save(PathOf("missing/x.cfg"), true);
  EXPECT_EQ(noDir.status, SettingsDocument::Status::kFileError);
  EXPECT_NE(noDir.message.find("missing/x.cfg"), std::string::npos);

  fs::create_directory(PathOf("folder.cfg"));
  WriteFile(PathOf("folder.cfg/inside"), "x");
  EXPECT_EQ(document.Save(PathOf("folder.cfg"), true).status,
            SettingsDocument::Status::kFileError);
  EXPECT_EQ(ReadFile(PathOf("folder.cfg/inside")), "x");
  EXPECT_EQ(FilesInDir(), std::vector<std::string>{"folder.cfg"});

  EXPECT_FALSE(AtomicFileWriter::Replace("", "x").ok);
}

// Save As onto a FIFO (or a device, or a link to one) must not turn it into a regular file.
TEST_F(SettingsDocumentTest, SaveRefusesTargetsThatAreNotRegularFiles) {
  const std::string fifo = PathOf("pipe.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, PathOf("link.cfg"));
  for (const std::string& path : {fifo, PathOf("link.cfg")}) {
    const auto result = document.Save(path, true);
    EXPECT_EQ(result.status, SettingsDocument::Status::kFileError) << path;
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_symlink(PathOf("link.cfg")));
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"link.cfg", "pipe.cfg"}));
}

// No process writes to the FIFO, so opening it for reading the usual way would block and hang the
// test. /dev/zero would never end. Each path, including the absent file and the directory, must
// fail with its own path in the message and load nothing.
TEST_F(SettingsDocumentTest, OpenRefusesWhatIsNotARegularFileWithoutBlocking) {
  const std::string fifo = PathOf("pipe.cfg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, PathOf("absent.cfg"), dir.string(),
                                  std::string("/dev/zero")}) {
    const auto result = document.Open(path, true);
    EXPECT_EQ(result.status, SettingsDocument::Status::kFileError) << path;
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
  }
  EXPECT_EQ(reg.loads, 0);
}

// An empty file opens successfully but loads nothing. In the binary file, only the Register
// section after the noise is matched: Reg becomes 0x3C while Number keeps 12.
TEST_F(SettingsDocumentTest, EmptyAndBinaryFilesLoadWhatCanBeMatched) {
  const std::string empty = PathOf("empty.cfg");
  WriteFile(empty, "");
  EXPECT_TRUE(document.Open(empty, true).ok());
  EXPECT_EQ(reg.loads, 0);
  EXPECT_EQ(reg.number, 12);

  std::string binary;
  // Because 37 is odd, each run of 256 bytes holds every byte value once.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
  // The explicit length of 23 keeps the leading zero byte, which the bare literal would stop at.
  binary += std::string("\0[Register]\r\nReg = 3C\r\n", 23);
  binary += std::string(300, '\0');
  const std::string path = PathOf("binary.cfg");
  WriteFile(path, binary);
  EXPECT_TRUE(document.Open(path, true).ok());
  EXPECT_EQ(reg.reg, 0x3C);
  EXPECT_EQ(reg.number, 12);
}

// A file over the limit is refused whole: no page is set from a part of it.
TEST_F(SettingsDocumentTest, FileOverTheLimitIsRefusedAndNothingLoaded) {
  const std::string path = PathOf("huge.cfg");
  WriteFile(path, "[Register]\r\nNumber = 5\r\n\r\n");
  // truncate extends the file sparsely to one byte over the limit while keeping the valid header
  // at its start. The file is refused whole: the message contains "too large" and the path, and
  // nothing is loaded.
  ASSERT_EQ(truncate(path.c_str(), SettingsDocument::kMaxLoadBytes + 1), 0);  // sparse

  const auto result = document.Open(path, true);
  EXPECT_EQ(result.status, SettingsDocument::Status::kFileError);
  EXPECT_NE(result.message.find("too large"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
  EXPECT_EQ(reg.loads, 0);
  EXPECT_EQ(reg.number, 12);

  // At exactly kMaxLoadBytes the file is accepted and Number = 5 is read, so the limit is
  // inclusive.
  ASSERT_EQ(truncate(path.c_str(), SettingsDocument::kMaxLoadBytes), 0);
  EXPECT_TRUE(document.Open(path, true).ok());
  EXPECT_EQ(reg.number, 5);
}

}  // namespace
}  // namespace tw
