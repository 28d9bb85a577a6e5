// The Firmware page's logic against the simulated reader: whole updates in both framings with
// the uploaded image compared byte for byte, the load-time refusals, the stops before the
// upload with what they restore, the bootloader's refusals and silence mid-way followed by a
// good update, enabling and the settings section.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"
#include "tests/firmware/FirmwareOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::FirmwareFrames;
using testing::FirmwarePlaintext;
using testing::FirmwareOnSimulator;

constexpr std::string_view kComplete = "Upload complete!";

struct UpdateCase {
  std::string label;
  bool binary;
  bool statusPrefix;
  bool inBootloader;  // the reader runs its bootloader before the update
  bool writeEeprom;
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.label; }

class FirmwareUpdateTest : public FirmwareOnSimulator, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(FirmwareUpdateTest, UploadsTheWholeImageAndReopensTheReader) {
  const UpdateCase& c = GetParam();
  Open("Plenivox 1.1", c.binary, c.statusPrefix);
  if (c.inBootloader) {
    // A reader left in its bootloader is opened in binary framing, as the bootloader speaks.
    manager_.CloseAtExit();
    simulator_.reset();
    Open("Plenivox 1.1", true, c.statusPrefix);
    model().enterBootloader();
    manager_.OpenOrClose();
    manager_.OpenOrClose();
    ASSERT_TRUE(manager_.IsOpen());
  }
  const auto plain = FirmwarePlaintext(3 * testing::kChunkBytes);
  const std::string path = Expect(plain);
  logic().SetWriteEeprom(c.writeEeprom);
  dialogs_.pin = "";

  ASSERT_TRUE(logic().LoadFirmware(path, dialogs_));
  EXPECT_EQ(logic().Path(), path);
  // The byte trace is on, as an engineer may have left it: the PIN must not reach it.
  SetDebugTrace(manager_.SerialReader(), 1);
  EXPECT_EQ(dialogs_.progressRange, 3);
  dialogs_.progress.clear();

  EXPECT_EQ(logic().StartUpdate(dialogs_), kUploadComplete);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{std::string(kComplete)});
  EXPECT_EQ(model().uploadedImage(), FirmwareFrames(plain, c.writeEeprom ? 0x07 : 0x06));
  EXPECT_EQ(model().completedUploads(), 1u);
  EXPECT_EQ(dialogs_.progress, (std::vector<int>{0, 1, 2}));
  // The PIN is asked only when the firmware still runs, with the built-in preset.
  EXPECT_EQ(dialogs_.pinsOffered, c.inBootloader ? std::vector<std::string>{} : std::vector<std::string>{"5C3E91A7"});
  EXPECT_EQ(dialogs_.waited, std::chrono::milliseconds(c.inBootloader ? 0 : 2000));

  // Reopened on the new firmware, the Terminal ticking again, the file still loaded.
  EXPECT_EQ(host_.reopens, 1);
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_EQ(manager_.VersionText(), "Plenivox 1.1");
  EXPECT_EQ(tick_.stops, tick_.starts);
  EXPECT_TRUE(logic().HasFirmware());
  EXPECT_TRUE(logic().Controls().startUpdate);
  // Neither secret reaches the log.
  const std::string trace = TakeDebugTrace(manager_.SerialReader());
  for (const std::string& text : {trace, log_.entries.empty() ? std::string() : log_.entries.back().text}) {
    EXPECT_EQ(text.find(std::string(testing::kFirmwarePassword)), std::string::npos) << text;
    EXPECT_EQ(text.find("5C3E91A7"), std::string::npos) << text;
    EXPECT_EQ(text.find("5C 3E 91 A7"), std::string::npos) << text;
  }
  for (const auto& entry : log_.entries) {
    EXPECT_EQ(entry.text.find("5C3E91A7"), std::string::npos) << entry.text;
    EXPECT_EQ(entry.text.find("5C 3E 91 A7"), std::string::npos) << entry.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, FirmwareUpdateTest,
    ::testing::Values(UpdateCase{"AsciiFirmware", false, false, false, true},
                      UpdateCase{"BinaryFirmwareWithStatusByte", true, true, false, true},
                      UpdateCase{"BinaryProgramMemoryOnly", true, false, false, false},
                      UpdateCase{"AlreadyInBootloader", true, false, true, true}),
    [](const auto& info) { return info.param.label; });

// ---- load-time refusals -----------------------------------------------------------------------

struct LoadCase {
  std::string label;
  std::vector<std::uint8_t> bytes;  // empty with `folder`: the path is a folder
  bool folder = false;
  std::string password = std::string(testing::kFirmwarePassword);
  std::string message;        // how the shown message begins
  bool askedPassword = true;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class FirmwareLoadTest : public FirmwareOnSimulator, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FirmwareLoadTest, RefusesTheFileAndLoadsNothing) {
  const LoadCase& c = GetParam();
  Open("Plenivox 1.1", true);
  std::string path;
  if (c.folder) {
    path = folder_ + "/a-folder.efw";
    std::filesystem::create_directories(path);
  } else {
    path = WriteFile("bad.efw", c.bytes);
  }
  dialogs_.password = c.password;

  EXPECT_FALSE(logic().LoadFirmware(path, dialogs_));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].starts_with(c.message)) << dialogs_.messages[0];
  EXPECT_EQ(dialogs_.passwordQuestions, c.askedPassword ? 1 : 0);
  EXPECT_FALSE(logic().HasFirmware());
  EXPECT_TRUE(logic().Path().empty());
  EXPECT_FALSE(logic().Controls().startUpdate);
  EXPECT_EQ(logic().StartUpdate(dialogs_), -1);
  EXPECT_EQ(model().uploadFramesHeard(), 0u);
}

std::vector<std::uint8_t> GoodFile(std::size_t chunks = 1) {
  return *sim::makeFirmwareFile(FirmwarePlaintext(chunks * testing::kChunkBytes), testing::kFirmwarePassword);
}

std::vector<std::uint8_t> Truncated() {
  auto file = GoodFile(2);
  file.resize(file.size() - 100);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirmwareLoadTest,
    ::testing::Values(
        LoadCase{"Empty", {}, false, std::string(testing::kFirmwarePassword), "File too small, nothing to update!"},
        LoadCase{"FifteenBytes", std::vector<std::uint8_t>(15, 0xA5), false, std::string(testing::kFirmwarePassword),
                 "File too small, nothing to update!"},
        LoadCase{"EndsInsideAChunk", Truncated(), false, std::string(testing::kFirmwarePassword),
                 "The firmware file ends inside a chunk"},
        LoadCase{"WrongPassword", GoodFile(), false, "Wrongword-42", "Password incorrect or invalid firmware file!"},
        LoadCase{"PasswordTooLong", GoodFile(), false, "seventeen-letters", "Password incorrect or invalid firmware file!"},
        LoadCase{"Folder", {}, true, std::string(testing::kFirmwarePassword), "Unable to open specified file!", false}),
    [](const auto& info) { return info.param.label; });

TEST_F(FirmwareOnSimulator, MissingFileAndCancelledPasswordLoadNothing) {
  Open("Plenivox 1.1", true);
  EXPECT_FALSE(logic().LoadFirmware(folder_ + "/missing.efw", dialogs_));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_TRUE(dialogs_.messages[0].starts_with("Unable to open specified file!"));

  dialogs_.messages.clear();
  dialogs_.password.reset();
  EXPECT_FALSE(logic().LoadFirmware(WriteFile("good.efw", GoodFile()), dialogs_));
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_FALSE(logic().HasFirmware());
  EXPECT_TRUE(logic().Path().empty());
}

// ---- stops before the upload ----------------------------------------------------------------

struct StopCase {
  std::string label;
  bool binary;
  bool programMemory = true;
  bool eeprom = true;
  bool confirm = true;
  std::optional<std::string> pin;  // nullopt: Cancel
  std::vector<std::string> messages;
  bool confirmationAsked = true;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class FirmwareStopTest : public FirmwareOnSimulator, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FirmwareStopTest, StopsWithoutUploadingAndRestores) {
  const StopCase& c = GetParam();
  Open("Plenivox 1.1", c.binary);
  ASSERT_TRUE(logic().LoadFirmware(Expect(FirmwarePlaintext(testing::kChunkBytes)), dialogs_));
  logic().SetWriteProgramMemory(c.programMemory);
  logic().SetWriteEeprom(c.eeprom);
  dialogs_.confirm = c.confirm;
  dialogs_.pin = c.pin;
  const std::uint8_t mode = GetReceiveMode(manager_.SerialPort());

  EXPECT_EQ(logic().StartUpdate(dialogs_), -1);
  EXPECT_EQ(dialogs_.messages, c.messages);
  EXPECT_EQ(dialogs_.confirmations, c.confirmationAsked ? 1 : 0);
  EXPECT_EQ(model().uploadFramesHeard(), 0u);
  EXPECT_FALSE(model().inBootloader());
  EXPECT_EQ(tick_.stops, tick_.starts);
  EXPECT_EQ(GetReceiveMode(manager_.SerialPort()), mode);
  EXPECT_EQ(host_.reopens, 0);
  EXPECT_EQ(dialogs_.waited, std::chrono::milliseconds(0));
  // The page is usable again, and the reader still answers in its framing.
  EXPECT_TRUE(logic().Controls().startUpdate);
  DataBuffer answer{};
  manager_.Transceive("v", DataBuffer{}, answer);
  EXPECT_FALSE(IsEmptyData(answer));
}

const std::string kActivationError{firmware_messages::kActivationFailed};

INSTANTIATE_TEST_SUITE_P(
    Stops, FirmwareStopTest,
    ::testing::Values(StopCase{"BothBoxesCleared", true, false, false, true, "", {"Nothing to update!"}, false},
                      StopCase{"NotConfirmed", true, true, true, false, "", {}},
                      StopCase{"PinCancelledAscii", false, true, true, true, std::nullopt, {}},
                      StopCase{"PinCancelledBinary", true, true, true, true, std::nullopt, {}},
                      StopCase{"WrongPinAscii", false, true, true, true, "5C3E91A8", {kActivationError}},
                      StopCase{"WrongPinBinary", true, true, true, true, "5C3E91A8", {kActivationError}},
                      StopCase{"PinNotHex", true, true, true, true, "5C3E91AZ", {kActivationError}},
                      StopCase{"PinTooShort", true, true, true, true, "5C3E", {kActivationError}}),
    [](const auto& info) { return info.param.label; });

// ---- the bootloader refuses or falls silent mid-way ------------------------------------------

struct FaultCase {
  std::string label;
  std::string answer;  // empty: silence
  std::string message;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FirmwareFaultTest : public FirmwareOnSimulator, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FirmwareFaultTest, ReportsTheFaultAndALaterUpdateSucceeds) {
  const FaultCase& c = GetParam();
  Open("Plenivox 1.1", true);
  const auto plain = FirmwarePlaintext(3 * testing::kChunkBytes, 21);
  ASSERT_TRUE(logic().LoadFirmware(Expect(plain), dialogs_));
  dialogs_.pin = "";

  // The byte trace is on, as an engineer may have left it: the PIN must not reach it.
  SetDebugTrace(manager_.SerialReader(), 1);
  // The first chunk is taken; the second meets the fault (every resend of it too).
  dialogs_.onProgress = [&](int position) {
    if (position == 1) model().answerUploadFrames({c.answer.begin(), c.answer.end()}, c.answer.empty() ? 6 : 1);
  };
  EXPECT_NE(logic().StartUpdate(dialogs_), kUploadComplete);
  EXPECT_EQ(dialogs_.progress.back(), 1);
  dialogs_.onProgress = nullptr;
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{c.message});
  EXPECT_EQ(tick_.stops, tick_.starts);
  EXPECT_EQ(host_.reopens, 0);
  EXPECT_TRUE(model().inBootloader());
  EXPECT_TRUE(logic().Controls().startUpdate);
  const std::string trace = TakeDebugTrace(manager_.SerialReader());
  EXPECT_NE(trace.find(">>"), std::string::npos) << "the trace was on";
  EXPECT_EQ(trace.find("5C 3E 91 A7"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("5C3E91A7"), std::string::npos) << trace;
  SetDebugTrace(manager_.SerialReader(), 0);

  // The reader stays in its bootloader; the next update starts over without a PIN.
  dialogs_.messages.clear();
  dialogs_.pinsOffered.clear();
  EXPECT_EQ(logic().StartUpdate(dialogs_), kUploadComplete);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{std::string(kComplete)});
  EXPECT_TRUE(dialogs_.pinsOffered.empty());
  EXPECT_EQ(model().uploadedImage(), FirmwareFrames(plain, 0x07));
  EXPECT_EQ(manager_.VersionText(), "Plenivox 1.1");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FirmwareFaultTest,
    ::testing::Values(FaultCase{"UpdateError", "E", "Error during update process!\n\rRetry update process."},
                      FaultCase{"FrameError", "F", "Frame error!"},
                      FaultCase{"WrongFirmwareType", "X", "Firmware type does not match with modul type!"},
                      FaultCase{"UnknownAnswer", "?", "Unknown Error!"},
                      FaultCase{"Silence", "", "Reader does not respond!"}),
    [](const auto& info) { return info.param.label; });

TEST_F(FirmwareOnSimulator, SimulatorStoppedMidUploadReportsNoResponse) {
  Open("Plenivox 1.1", true);
  ASSERT_TRUE(logic().LoadFirmware(Expect(FirmwarePlaintext(4 * testing::kChunkBytes)), dialogs_));
  dialogs_.pin = "";
  dialogs_.onProgress = [this](int position) {
    if (position == 1) simulator_->stop();
  };
  EXPECT_EQ(logic().StartUpdate(dialogs_), kUploadNoResponse);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{"Reader does not respond!"});
  EXPECT_EQ(host_.reopens, 0);
  EXPECT_EQ(tick_.stops, tick_.starts);
  EXPECT_FALSE(logic().Running());
  EXPECT_TRUE(logic().HasFirmware());
}

TEST_F(FirmwareOnSimulator, ReaderGoneBeforeTheBootloaderAnswersReportsNoBootloader) {
  Open("Plenivox 1.1", true);
  ASSERT_TRUE(logic().LoadFirmware(Expect(FirmwarePlaintext(testing::kChunkBytes)), dialogs_));
  simulator_->setSilent(true);
  EXPECT_EQ(logic().StartUpdate(dialogs_), -1);
  EXPECT_EQ(dialogs_.messages, std::vector<std::string>{std::string(firmware_messages::kNoBootloader)});
  EXPECT_EQ(tick_.stops, tick_.starts);
  EXPECT_TRUE(logic().Controls().startUpdate);
}

// ---- bootloader version, enabling, settings ---------------------------------------------------

TEST_F(FirmwareOnSimulator, BootloaderVersionIsAskedOfFirmwareAndOfBootloader) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ascii");
    Open("Plenivox 1.1", binary);
    logic().GetBootloaderVersion();
    DataBuffer answer{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (IsEmptyData(answer) && std::chrono::steady_clock::now() < deadline) {
      ReadAnswer(manager_.SerialReader(), answer);
    }
    const auto bytes = CountedOf(answer);
    EXPECT_EQ(binary ? std::string(bytes.begin(), bytes.end()) : std::string(TextOf(answer)), "Bootloader 1.2");
    EXPECT_FALSE(model().inBootloader());
    manager_.CloseAtExit();
    simulator_.reset();
  }
}

TEST(FirmwareEnablingTest, FollowsConnectionFamilyAndFile) {
  struct Case {
    std::string label;
    bool open;
    std::int32_t deviceType;
    FirmwareFamily family;
    FirmwareControls expected;
  };
  const std::vector<Case> cases{
      {"Closed", false, kDeviceSerial, FirmwareFamily::Plenivox1, {false, false, false, false, false, true}},
      {"MakerPcsc", true, kDeviceMakerPcsc, FirmwareFamily::Zwyn21, {false, false, false, false, false, true}},
      {"SerialPlenivox1", true, kDeviceSerial, FirmwareFamily::Plenivox1, {true, true, false, false, false, false}},
      {"SerialZwyn2", true, kDeviceSerial, FirmwareFamily::Zwyn2, {true, true, false, false, false, false}},
      {"SerialOlderFamily", true, kDeviceSerial, FirmwareFamily::Zwyn21, {true, false, false, false, false, false}},
      {"OtherPcsc", true, kDeviceOtherPcsc, FirmwareFamily::Zwyn22, {true, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::FakeConnection connection;
    connection.open = c.open;
    connection.deviceType = c.deviceType;
    connection.family = c.family;
    testing::RecordingLogSink log;
    testing::CountingTick tick;
    ConnectionManager unused;
    testing::ManagerFirmwareHost host(unused);
    FirmwareLogic logic(connection, log, tick, host);
    const FirmwareControls controls = logic.UpdateForReader();
    EXPECT_EQ(controls.loadFirmware, c.expected.loadFirmware);
    EXPECT_EQ(controls.bootloaderVersion, c.expected.bootloaderVersion);
    EXPECT_EQ(controls.startUpdate, c.expected.startUpdate);
    EXPECT_EQ(controls.writeEeprom, c.expected.writeEeprom);
    EXPECT_FALSE(controls.writeProgramMemory);
    EXPECT_EQ(controls.clearProgress, c.expected.clearProgress);
  }
}

TEST(FirmwareSettingsTest, SectionRoundTripsAndDefaultsCheckBoth) {
  testing::FakeConnection connection;
  testing::RecordingLogSink log;
  testing::CountingTick tick;
  ConnectionManager unused;
  testing::ManagerFirmwareHost host(unused);
  FirmwareLogic logic(connection, log, tick, host);
  EXPECT_TRUE(logic.WriteProgramMemory());
  EXPECT_TRUE(logic.WriteEeprom());

  logic.SetWriteEeprom(false);
  SettingsWriter writer;
  logic.StoreSection(writer);
  EXPECT_EQ(writer.Content(), "WriteProgramMemory = 1\r\nWriteEEPROM = 0\r\n");

  logic.LoadSection(SettingsSection::Parse("writeprogrammemory = 0\r\n WRITEEEPROM=1\r\n"));
  EXPECT_FALSE(logic.WriteProgramMemory());
  EXPECT_TRUE(logic.WriteEeprom());
  logic.LoadSection(SettingsSection::Parse("Other = 1\r\n"));
  EXPECT_FALSE(logic.WriteProgramMemory());
  logic.SetDefaults();
  EXPECT_TRUE(logic.WriteProgramMemory());
  EXPECT_TRUE(logic.WriteEeprom());
}

}  // namespace
}  // namespace tw
