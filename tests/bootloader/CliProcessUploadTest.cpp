// tagwright-cli upload as a user runs it: a separate process on the simulator's pseudo-terminal.
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "tests/bootloader/BootloaderFixture.h"

namespace tw::testing {
namespace {

struct CliRun {
  int exitCode;
  std::string out;
  std::string err;
};

class CliProcessUploadTest : public BootloaderTest {
 protected:
  std::string path(const std::string& name) const {
    return ::testing::TempDir() + "upload_process_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
  }
  std::string write(const std::string& name, std::string_view content) const {
    const std::string file = path(name);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    return file;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  CliRun run(const std::string& efw, const std::string& passwordFile) const {
    const std::string out = path("out.txt");
    const std::string err = path("err.txt");
    const std::string command = std::string(TAGWRIGHT_CLI) + " --port " + simulator_->slavePath() +
                                " --baud 115200 --protocol binary --timeout 100 upload " + efw +
                                " --password-file " + passwordFile + " >" + out + " 2>" + err + " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
  }
};

TEST_F(CliProcessUploadTest, UploadsWithThePasswordFromAFile) {
  const auto plain = Plaintext(3 * kChunk, 31);
  const auto file = FileOf(plain);
  const std::string efw = write("image.efw", {reinterpret_cast<const char*>(file.data()), file.size()});

  startSimulator(ReaderOf("Plenivox 1.1", true, 115200));
  model().enterBootloader();
  ASSERT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kPassword)));

  const CliRun wrong = run(efw, write("wrong.txt", "Tagwright-99\n"));
  EXPECT_EQ(wrong.exitCode, 1) << wrong.err;
  EXPECT_EQ(wrong.out, "");
  EXPECT_NE(wrong.err.find("Password incorrect or invalid firmware file!"), std::string::npos) << wrong.err;
  EXPECT_EQ(model().uploadFramesHeard(), 0U);

  const CliRun right = run(efw, write("password.txt", std::string(kPassword) + "\n"));
  EXPECT_EQ(right.exitCode, 0) << right.err;
  EXPECT_EQ(right.out, "Upload complete!\n");
  EXPECT_EQ(right.err.find(kPassword), std::string::npos) << right.err;
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 3, 0x07));
  EXPECT_FALSE(model().inBootloader());
}

}  // namespace
}  // namespace tw::testing
