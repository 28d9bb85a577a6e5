// The Firmware page's logic with a PC/SC reader of the neutral kind, through the real pcscd and
// the simulated driver: the whole update (the driver's bootloader answers "R" only after every
// frame equalled the deciphered chunk), a wrong PIN, the bootloader version, and the reader mode
// and status polling given back on every path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "readerlib/DataBuffer.h"
#include "sim/FirmwareFile.h"
#include "tests/firmware/FirmwareOnSimulator.h"
#include "tests/support/SimPcscd.h"

namespace tw {
namespace {

using testing::FirmwarePlaintext;

constexpr std::string_view kReaderModeOn = "control 42000C89 01000000";

// Fixture: writes an encrypted image of three chunks into the simulated pcscd's folder, gives the
// neutral driver that file and its hex key so it can decipher and compare each frame, then opens
// the reader through the connection manager, which must classify it as a generic PC/SC device.
class FirmwarePcscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
    // The file and the key both come from the shared test password, which is also the password the
    // scripted dialogs answer with by default, so LoadFirmware succeeds unless a test changes it.
    const auto file = *sim::makeFirmwareFile(plain_, testing::kFirmwarePassword);
    path_ = pcscd_.Folder() + "/update.efw";
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const auto key = *sim::firmwareKeyOf(testing::kFirmwarePassword);
    ASSERT_TRUE(pcscd_.Set(test::SimReader::Neutral, "firmware=" + path_));
    ASSERT_TRUE(pcscd_.Set(test::SimReader::Neutral, "firmware-key=" + ToHex(key)));
    ASSERT_TRUE(manager_.SetDeviceName(test::ReaderNameOf(test::SimReader::Neutral)));
    manager_.OpenOrClose();
    ASSERT_TRUE(manager_.IsOpen());
    ASSERT_EQ(manager_.DeviceType(), kDeviceOtherPcsc);
  }
  void TearDown() override {
    // The logic holds a reference to manager_, so it is released before the manager closes.
    logic_.reset();
    manager_.CloseAtExit();
  }

  std::string LastRequest() const { return pcscd_.LastRequest(test::SimReader::Neutral); }

  test::SimPcscd pcscd_;
  // Seed 17 gives 3 × 256 = 768 bytes, which is why LoadFirmware reports a progress range of 3.
  std::vector<std::uint8_t> plain_ = FirmwarePlaintext(3 * testing::kChunkBytes, 17);
  std::string path_;
  ConnectionManager manager_;
  testing::RecordingLogSink log_;
  testing::CountingTick tick_;
  testing::ManagerFirmwareHost host_{manager_};
  testing::ScriptedFirmwareDialogs dialogs_;
  std::unique_ptr<FirmwareLogic> logic_ = std::make_unique<FirmwareLogic>(manager_, log_, tick_, host_);
};

TEST_F(FirmwarePcscTest, UpdatesThroughTheDriverAndShowsTheRegisterPage) {
  // An empty string keeps the PIN the dialog offers, and pinsOffered below checks what that preset
  // was.
  dialogs_.pin = "";
  ASSERT_TRUE(logic_->LoadFirmware(path_, dialogs_));
  EXPECT_EQ(dialogs_.progressRange, 3);
  // Clears the steps recorded by LoadFirmware so that only the upload's positions, one per chunk
  // (0, 1, 2), are compared.
  dialogs_.progress.clear();

  EXPECT_EQ(logic_->StartUpdate(dialogs_), kUploadComplete);
  EXPECT_EQ(dialogs_.messages,
            (std::vector<std::string>{"Upload complete!", std::string(firmware_messages::kPcscNotice)}));
  EXPECT_EQ(dialogs_.progress, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(dialogs_.pinsOffered, std::vector<std::string>{"5C3E91A7"});
  EXPECT_EQ(host_.registerDefaults, 1);
  // On PC/SC the host shows the register defaults instead of reopening the reader; polling is
  // stopped and restarted exactly once.
  EXPECT_EQ(host_.reopens, 0);
  EXPECT_EQ(host_.pollingStops, 1);
  EXPECT_EQ(host_.pollingStarts, 1);
  EXPECT_EQ(LastRequest(), kReaderModeOn);
  EXPECT_EQ(tick_.stops, tick_.starts);

  // The reader runs its firmware again; a second update goes the same way.
  dialogs_.messages.clear();
  // The update is repeated on the same logic to show that the reader accepts a second one.
  EXPECT_EQ(logic_->StartUpdate(dialogs_), kUploadComplete);
  EXPECT_EQ(dialogs_.messages.front(), "Upload complete!");
}

TEST_F(FirmwarePcscTest, WrongPinAndCancelGiveTheReaderModeAndPollingBack) {
  ASSERT_TRUE(logic_->LoadFirmware(path_, dialogs_));
  dialogs_.pin = "5C3E91A8";
  // A wrong PIN returns -1 and shows only the activation failure, yet the reader-mode request and
  // the polling restart still happen.
  EXPECT_EQ(logic_->StartUpdate(dialogs_), -1);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{std::string(firmware_messages::kActivationFailed)});
  EXPECT_EQ(LastRequest(), kReaderModeOn);
  EXPECT_EQ(host_.pollingStarts, host_.pollingStops);

  dialogs_.messages.clear();
  // A nullopt PIN means Cancel: nothing is shown, but polling is still restarted, so the count
  // reaches 2 over the two attempts.
  dialogs_.pin.reset();
  EXPECT_EQ(logic_->StartUpdate(dialogs_), -1);
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(LastRequest(), kReaderModeOn);
  EXPECT_EQ(host_.pollingStarts, 2);
  EXPECT_EQ(tick_.stops, tick_.starts);
}

TEST_F(FirmwarePcscTest, WrongPasswordAndBootloaderVersion) {
  dialogs_.password = "Wrongword-42";
  EXPECT_FALSE(logic_->LoadFirmware(path_, dialogs_));
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Password incorrect or invalid firmware file!"});

  // This still works after a failed load: it writes exactly one black log entry holding the
  // version text.
  logic_->GetBootloaderVersion();
  ASSERT_EQ(log_.entries.size(), 1u);
  const std::string version(log_.entries[0].bytes.begin(), log_.entries[0].bytes.end());
  EXPECT_EQ(version, "Bootloader 1.2");
  EXPECT_EQ(log_.entries[0].colour, kLogBlack);
}

}  // namespace
}  // namespace tw
