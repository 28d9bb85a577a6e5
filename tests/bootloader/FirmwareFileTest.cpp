// Firmware keys from passwords, and the tool that makes encrypted firmware files for tests.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "BootloaderFixture.h"
#include "readerlib/BlockCipher.h"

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

  // Unpadded, the last four bytes are no whole block and stay as they are.
  const std::string unpadded = TempPath("unpadded.efw");
  ASSERT_EQ(RunTool("--no-padding --password-file " + password + " " + image + " " + unpadded), 0);
  const auto raw = ReadBytes(unpadded);
  ASSERT_EQ(raw.size(), kCheckBlock + plain.size());
  EXPECT_TRUE(std::equal(plain.end() - 4, plain.end(), raw.end() - 4));
  const auto deciphered = sim::decryptFirmware(raw, key);
  ASSERT_TRUE(deciphered);
  EXPECT_TRUE(std::equal(deciphered->begin(), deciphered->end(), plain.begin()));
}

TEST(MakeEfwTool, RefusesBadInput) {
  const std::string image = TempPath("image.bin");
  const std::string longPassword = TempPath("long.txt");
  WriteBytes(image, Plaintext(64));
  WriteBytes(longPassword, std::vector<std::uint8_t>(17, 'a'));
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunTool(c.arguments), c.exitCode) << c.arguments;
  }
  EXPECT_TRUE(ReadBytes(out).empty());
}

}  // namespace
}  // namespace tw::testing
