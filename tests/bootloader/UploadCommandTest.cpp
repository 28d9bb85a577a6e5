// tagwright-cli upload against the simulated bootloader, with the password from a file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliSession.h"
#include "cli/commands/UploadCommand.h"
#include "tests/bootloader/BootloaderFixture.h"

namespace tw::testing {
namespace {

class UploadCommandTest : public BootloaderTest {
 protected:
  std::string tempFile(const std::string& name, std::string_view content) {
    // Named for this process as well: other test processes (and other checkouts) share the folder.
    const std::string path = ::testing::TempDir() + "upload_cli_" + std::to_string(::getpid()) + "_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    return path;
  }

  // A simulated reader in its bootloader (or still in its firmware) that takes `file`.
  void startReader(const std::vector<std::uint8_t>& file, bool inBootloader = true) {
    startSimulator(ReaderOf("Plenivox 1.1", true, 115200));
    if (inBootloader) model().enterBootloader();
    ASSERT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kPassword)));
  }

  // Opens the line as "tagwright-cli --port PATH --baud 115200 --protocol binary" does.
  int run(const std::vector<std::string>& args) {
    out_.str({});
    err_.str({});
    cli::CliOptions options;
    options.port = simulator_->slavePath();
    options.baudRate = 115200;
    options.binaryProtocol = true;
    options.timeoutMs = 100;
    cli::CliSession session;
    if (session.open(options, err_) != cli::kExitOk) return -1;
    return cli::RunUploadCommand(session, args, out_, err_);
  }

  std::string efw(const std::vector<std::uint8_t>& file) {
    return tempFile("image.efw", std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }

  std::ostringstream out_;
  std::ostringstream err_;
};

struct PasswordFileCase {
  const char* content;
  bool keepEeprom;
  std::uint8_t marker;
  mode_t mode = 0644;  // others may read it: a warning, the upload still runs
};

TEST_F(UploadCommandTest, UploadsTheFileWithThePasswordFromAFile) {
  const PasswordFileCase cases[] = {
      {"Tagwright-42\n", false, 0x07},
      {"Tagwright-42\r\nsecond line\n", true, 0x06},
      {"Tagwright-42", false, 0x07, 0600},
  };
  const auto plain = Plaintext(2 * kChunk, 21);
  const auto file = FileOf(plain);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    startReader(file);
    const std::string passwordFile = tempFile("password", c.content);
    ASSERT_EQ(::chmod(passwordFile.c_str(), c.mode), 0);
    std::vector<std::string> args{efw(file), "--password-file", passwordFile};
    if (c.keepEeprom) args.push_back("--keep-eeprom");
    EXPECT_EQ(run(args), 0) << err_.str();
    EXPECT_EQ(out_.str(), "Upload complete!\n");
    EXPECT_NE(err_.str().find("Uploading 2 chunks"), std::string::npos) << err_.str();
    EXPECT_EQ(err_.str().find(kPassword), std::string::npos);
    EXPECT_EQ(err_.str().find("can be read by other users") != std::string::npos, (c.mode & 044) != 0) << err_.str();
    EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 2, c.marker));
    EXPECT_FALSE(model().inBootloader());
    closeAll();
  }
}

struct FailureCase {
  // "EFW" and "PASSWORD" stand for the test's files, "TRUNCATED" for the firmware file without
  // its last byte, "DIR" for a folder and "FIFO" for a named pipe nobody writes to.
  std::vector<std::string> args;
  const char* password;
  bool inBootloader;
  int exitCode;
  const char* out;
  const char* err;
  bool badArguments = false;  // refused before any device is opened
};

TEST_F(UploadCommandTest, FailuresGiveTheirMessageAndExitCode) {
  const FailureCase cases[] = {
      {{"EFW", "--password-file", "PASSWORD"}, "Nope\n", true, 1, "",
       "Password incorrect or invalid firmware file!"},
      {{"EFW", "--password-file", "PASSWORD"}, "Tagwright-42\n", false, 1,
       "Currently no bootloader active!\n", ""},
      {{"EFW", "--password-file", "PASSWORD"}, "0123456789ABCDEFG\n", true, 2, "", "more than 16 characters"},
      {{"missing.efw", "--password-file", "PASSWORD"}, "Tagwright-42\n", true, 1, "",
       "Unable to open specified file!"},
      {{"EFW", "--password-file", "missing.txt"}, "", true, 1, "", "Unable to read the password file!"},
      {{}, "", true, 2, "", "needs a firmware FILE", true},
      {{"EFW", "EFW"}, "", true, 2, "", "upload takes FILE", true},
      {{"EFW", "--password-file"}, "", true, 2, "", "--password-file needs a file", true},
      {{"EFW", "--bogus"}, "", true, 2, "", "upload takes FILE", true},
      // Input that is not a regular firmware file or password file is refused at once.
      {{"DIR", "--password-file", "PASSWORD"}, "Tagwright-42\n", true, 1, "", "is not a regular file"},
      {{"FIFO", "--password-file", "PASSWORD"}, "Tagwright-42\n", true, 1, "", "is not a regular file"},
      {{"/dev/zero", "--password-file", "PASSWORD"}, "Tagwright-42\n", true, 1, "", "is not a regular file"},
      {{"EFW", "--password-file", "FIFO"}, "", true, 1, "", "is not a regular file"},
      {{"EFW", "--password-file", "/dev/zero"}, "", true, 1, "", "is not a regular file"},
      {{"EFW", "--password-file", "DIR"}, "", true, 1, "", "is not a regular file"},
      // A password file without a line end is read only as far as a password can go.
      {{"EFW", "--password-file", "PASSWORD"}, "Tagwright-42Tagwright-42Tagwright-42", true, 2, "",
       "more than 16 characters"},
      // An incomplete firmware file would leave the reader half-flashed: nothing is sent.
      {{"TRUNCATED", "--password-file", "PASSWORD"}, "Tagwright-42\n", true, 1, "", "ends inside a chunk"},
  };
  // Made afresh: a FIFO left by an earlier run must not be opened for writing.
  const std::string folder = ::testing::TempDir() + "upload_cli_folder";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto file = FileOf(Plaintext(2 * kChunk));
  for (const auto& c : cases) {
    startReader(file, c.inBootloader);
    std::vector<std::string> args;
    for (const auto& word : c.args) {
      if (word == "EFW") args.push_back(efw(file));
      else if (word == "TRUNCATED") args.push_back(efw({file.begin(), file.end() - 1}));
      else if (word == "DIR") args.push_back(folder);
      else if (word == "FIFO") args.push_back(fifo);
      else if (word == "PASSWORD") args.push_back(tempFile("password", c.password));
      else if (word.ends_with(".efw") || word.ends_with(".txt")) args.push_back(::testing::TempDir() + "no_such_" + word);
      else args.push_back(word);
    }
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.password);
    EXPECT_EQ(run(args), c.exitCode) << err_.str();
    EXPECT_EQ(out_.str(), c.out);
    EXPECT_NE(err_.str().find(c.err), std::string::npos) << err_.str();
    EXPECT_EQ(model().uploadFramesHeard(), 0U);
    EXPECT_EQ(cli::CheckUploadArguments(args).empty(), !c.badArguments);
    closeAll();
  }
}

}  // namespace
}  // namespace tw::testing
