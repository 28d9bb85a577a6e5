// Firmware keys from passwords, and the tool that makes encrypted firmware files for tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "readerlib/BlockCipher.h"
#include "tests/bootloader/BootloaderFixture.h"

namespace tw::testing {
namespace {

TEST(FirmwareKey, IsThePasswordFollowedByZeroBytes) {
  const std::string_view passwords[] = {"", "abc", "0123456789ABCDEF", "0123456789ABCDEFG"};
  for (const auto password : passwords) {
    SCOPED_TRACE(password);
    std::array<std::uint8_t, kFirmwareKeySize> key;
    key.fill(0x55);
    const bool fits = password.size() <= kFirmwarePasswordMaxLength;
    EXPECT_EQ(FirmwareKeyFromPassword(password, key), fits);
    std::array<std::uint8_t, kFirmwareKeySize> expected{};
    if (fits) std::copy(password.begin(), password.end(), expected.begin());
    EXPECT_EQ(key, expected);
    // The simulator derives its keys on its own; both must agree.
    const auto simKey = sim::firmwareKeyOf(password);
    ASSERT_EQ(simKey.has_value(), fits);
    if (simKey) {
      EXPECT_EQ(*simKey, key);
    }
  }
}

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "make_efw_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunTool(const std::string& arguments) {
  const std::string command = std::string(TAGWRIGHT_MAKE_EFW) + " " + arguments + " 2>/dev/null </dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MakeEfwTool, WritesFilesTheLibraryDeciphers) {
  const auto plain = Plaintext(300, 9);
  const std::string image = TempPath("image.bin");
  const std::string password = TempPath("password.txt");
  WriteBytes(image, plain);
  WriteBytes(password, {'T', 'a', 'g', 'w', 'r', 'i', 'g', 'h', 't', '-', '4', '2', '\n', 'x', '\n'});
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  FirmwareKeyFromPassword(kPassword, key);

  const std::string padded = TempPath("padded.efw");
  ASSERT_EQ(RunTool("--password-file " + password + " " + image + " " + padded), 0);
  const auto file = ReadBytes(padded);
  ASSERT_EQ(file.size(), kCheckBlock + 2 * kChunk);
  // The program's own cipher finds the header pattern in the check block.
  std::array<std::uint8_t, 8> check{};
  CipherBackward(kCipherTripleDes, key, file.data(), 8, check.data());
  EXPECT_EQ((std::vector<std::uint8_t>(check.begin(), check.begin() + 7)),
            (std::vector<std::uint8_t>{0xA3, 0x19, 0x5E, 0x0C, 0x77, 0xD2, 0x46}));
  auto expected = plain;
  expected.resize(2 * kChunk, 0xFF);
  EXPECT_EQ(sim::decryptFirmware(file, key), expected);

  // An image of whole chunks needs no padding and keeps its length.
  const auto whole = Plaintext(2 * kChunk, 10);
  WriteBytes(image, whole);
  const std::string unpadded = TempPath("unpadded.efw");
  ASSERT_EQ(RunTool("--no-padding --password-file " + password + " " + image + " " + unpadded), 0);
  const auto raw = ReadBytes(unpadded);
  ASSERT_EQ(raw.size(), kCheckBlock + whole.size());
  EXPECT_EQ(sim::decryptFirmware(raw, key), whole);
}

TEST(MakeEfwTool, RefusesBadInput) {
  const std::string image = TempPath("image.bin");
  const std::string longPassword = TempPath("long.txt");
  const std::string endlessPassword = TempPath("endless.txt");
  const std::string password = TempPath("password.txt");
  const std::string empty = TempPath("empty.bin");
  const std::string folder = TempPath("folder");
  const std::string fifo = TempPath("fifo");
  WriteBytes(image, Plaintext(64));
  WriteBytes(longPassword, std::vector<std::uint8_t>(17, 'a'));
  WriteBytes(endlessPassword, std::vector<std::uint8_t>(100000, 'a'));
  WriteBytes(password, {'p', 'w', '\n'});
  WriteBytes(empty, {});
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  std::filesystem::remove(fifo);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string out = TempPath("out.efw");
  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"", 2},
      {image, 2},
      {"--frobnicate " + image + " " + out, 2},
      {"--password-file " + longPassword + " " + image + " " + out, 2},
      {"--password-file " + longPassword + " " + TempPath("missing.bin") + " " + out, 1},
      {"--password-file " + TempPath("missing.txt") + " " + image + " " + out, 1},
      {"--password-file " + endlessPassword + " " + image + " " + out, 2},
      // Input that is not a regular file is refused at once instead of blocking or never ending.
      {"--password-file " + password + " " + folder + " " + out, 1},
      {"--password-file " + password + " " + fifo + " " + out, 1},
      {"--password-file " + password + " /dev/zero " + out, 1},
      {"--password-file " + fifo + " " + image + " " + out, 1},
      {"--password-file /dev/zero " + image + " " + out, 1},
      // Nothing an upload would refuse is written: no empty image, no partial last chunk.
      {"--password-file " + password + " " + empty + " " + out, 1},
      {"--no-padding --password-file " + password + " " + image + " " + out, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunTool(c.arguments), c.exitCode) << c.arguments;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The output replaces only a regular file, and nothing is left behind in its folder.
TEST(MakeEfwTool, ReplacesOnlyARegularOutputFile) {
  const std::string folder = TempPath("out");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  const std::string image = folder + "/image.bin";
  const std::string password = folder + "/password.txt";
  WriteBytes(image, Plaintext(kChunk));
  WriteBytes(password, {'p', 'w', '\n'});
  const std::string victim = folder + "/victim";
  WriteBytes(victim, {'k', 'e', 'e', 'p'});
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(victim, folder + "/link");
  std::filesystem::create_directory(folder + "/dir");

  for (const char* target : {"fifo", "link", "dir"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(RunTool("--password-file " + password + " " + image + " " + folder + "/" + target), 1);
  }
  EXPECT_EQ(std::filesystem::status(folder + "/fifo").type(), std::filesystem::file_type::fifo);
  EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link"));
  EXPECT_EQ(ReadBytes(victim), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));

  const std::string regular = folder + "/firmware.efw";
  WriteBytes(regular, {'o', 'l', 'd'});
  ::chmod(regular.c_str(), 0640);
  ASSERT_EQ(RunTool("--password-file " + password + " " + image + " " + regular), 0);
  EXPECT_EQ(ReadBytes(regular).size(), kCheckBlock + kChunk);
  EXPECT_EQ(std::filesystem::status(regular).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 7U);  // image, password, victim, fifo, link, dir, firmware.efw
}

}  // namespace
}  // namespace tw::testing
