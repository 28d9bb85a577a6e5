// The connection manager against simulated readers on real pseudo-terminals: the open modes,
// station choice on a shared bus, the order of what the user interface hears, and readers that
// vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "session/ConnectionManager.h"
#include "session/ConnectionMessages.h"
#include "session/ManualOpenChoice.h"
#include "readerlib/ReaderApi.h"
#include "sim/PtySimulator.h"

namespace tw {
namespace {

// Records what the user interface is told, one line per call.
class RecordingObserver : public ConnectionObserver {
 public:
  void ConnectionChanging() override { events.push_back("changing"); }
  void ShowError(std::string_view text) override { events.push_back("error " + std::string(text)); }
  // Keeps the offered IDs for later checks and answers with the one at index choice, which must
  // lie inside ids.
  std::uint8_t ChooseStationId(std::span<const std::uint8_t> ids) override {
    offered.assign(ids.begin(), ids.end());
    events.push_back("choose");
    return ids[choice];
  }
  void ShowReaderIdentity(std::string_view version, std::string_view id) override {
    events.push_back("identity " + std::string(version) + "|" + std::string(id));
  }
  // The page's caption is what the event text shows, so the expected lists name pages by caption.
  void ShowPage(PageId page) override {
    events.push_back("page " + std::string(InfoOf(page).caption));
  }
  void ShowPcscWindow(bool visible) override { events.push_back(visible ? "pcsc show" : "pcsc hide"); }
  void ShowControls(const ConnectionControls& c) override {
    controls = c;
    events.push_back("controls");
  }
  void RefreshTerminal() override { events.push_back("terminal"); }
  void RefreshPcscStatus(const PcscStatusMonitor::Update&) override { events.push_back("pcsc status"); }
  void UpdatePage(PageId page) override { events.push_back("update " + std::string(InfoOf(page).caption)); }
  void UpdateEditRegister() override { events.push_back("update Edit Register"); }
  void ConnectionChanged() override { events.push_back("changed"); }
  // Only non-empty notices are kept, and notices never enter events, so event order checks are
  // unaffected by them.
  void ShowStatusNotice(std::string_view text) override {
    if (!text.empty()) notices.emplace_back(text);
  }
  void ScanStarted() override { events.push_back("scan started"); }
  // Returning false is how a test cancels a scan: the step whose text equals cancelAt, e.g.
  // "115200 binary", answers false.
  bool ScanProgress(std::int32_t baudRate, bool binary) override {
    const std::string step = std::to_string(baudRate) + (binary ? " binary" : " ascii");
    // A step reported several times in a row is recorded once, so scanSteps lists each
    // rate-and-framing pair tried.
    if (scanSteps.empty() || scanSteps.back() != step) scanSteps.push_back(step);
    return step != cancelAt;
  }
  void ScanEnded() override { events.push_back("scan ended"); }

  // Strips the six-character "error " prefix and returns the error texts in the order they were
  // shown.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const std::string& e : events) {
      if (e.starts_with("error ")) errors.push_back(e.substr(6));
    }
    return errors;
  }

  std::vector<std::string> events;
  std::vector<std::string> notices;
  std::vector<std::string> scanSteps;
  std::string cancelAt;  // the scan step answered with a cancel
  std::vector<std::uint8_t> offered;
  // Index into the IDs offered by ChooseStationId; 0 picks the first.
  std::size_t choice = 0;
  ConnectionControls controls;
};

// Builds a simulated reader; an empty serial is the default when a test does not check the device
// ID.
sim::ReaderSpec Reader(std::string version, bool binary, int baud, std::uint8_t station,
                       std::vector<std::uint8_t> serial = {}) {
  sim::ReaderSpec spec;
  spec.version = std::move(version);
  spec.binary = binary;
  spec.baudRate = baud;
  spec.stationId = station;
  spec.serial = std::move(serial);
  return spec;
}

class ConnectionManagerTest : public testing::Test {
 protected:
  // The ASSERTs here end only this helper on failure, not the calling test, so callers follow with
  // their own ASSERT on IsOpen.
  void Serve(std::vector<sim::ReaderSpec> readers) {
    sim::BusOptions bus;
    bus.readers = std::move(readers);
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
    // The device name can only be set while the manager is closed, so tests that serve twice close
    // the reader first.
    ASSERT_TRUE(manager_.SetDeviceName(simulator_->slavePath()));
  }

  // The manager lets go of the port before the simulator behind it is destroyed.
  void TearDown() override {
    manager_.CloseAtExit();
    simulator_.reset();
  }

  // Declared before manager_ so it is constructed first and destroyed last, since manager_ keeps a
  // pointer to it.
  RecordingObserver observer_;
  ConnectionManager manager_{&observer_};
  std::unique_ptr<sim::PtySimulator> simulator_;
};

TEST_F(ConnectionManagerTest, OpenAndCloseTellTheUserInterfaceInOrder) {
  Serve({Reader("Plenivox 1.1", false, 9600, 1, {0x12, 0x34, 0x56, 0x78, 0x9A})});

  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.events);
  EXPECT_EQ(manager_.VersionText(), "Plenivox 1.1");
  // The device ID is the serial bytes in hex: {0x12, 0x34, 0x56, 0x78, 0x9A} gives "123456789A".
  EXPECT_EQ(manager_.DeviceId(), "123456789A");
  EXPECT_EQ(CodeOf(manager_.FamilyCode()), 11);
  EXPECT_TRUE(manager_.IsAscii());
  EXPECT_NE(manager_.SerialReader(), nullptr);
  EXPECT_EQ(manager_.Pcsc(), nullptr);
  // An ASCII-framed serial reader leaves the port in collect receive mode.
  EXPECT_EQ(GetReceiveMode(manager_.SerialPort()), kReceiveCollect);
  // The full order of an open: announce the change, scan, identity, controls, terminal, PC/SC
  // status, one update per page, the register editor, then the change done.
  const std::vector<std::string> opened = {
      "changing", "scan started", "scan ended", "identity Plenivox 1.1|123456789A", "controls", "terminal", "pcsc status",
      "update Register", "update Std. Operations", "update KSW", "update Ticketing",
      "update Firmware", "update Wiegand", "update ISO Commands", "update DESFire",
      "update my-d", "update Jewel", "update Key Man.", "update Edit Register", "changed"};
  EXPECT_EQ(observer_.events, opened);
  EXPECT_EQ(observer_.controls, ConnectionControlsFor(true, false, kDeviceSerial));
  EXPECT_FALSE(manager_.SetDeviceName("/dev/ttyS0")) << "the device list is locked while open";

  DataBuffer answer{};
  // Once open, the "version" command answers with the text the open already read.
  manager_.Transceive("version", DataBuffer{}, answer);
  EXPECT_EQ(TextOf(answer), "Plenivox 1.1");

  observer_.events.clear();
  manager_.OpenOrClose();
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(manager_.SerialReader(), nullptr);
  EXPECT_EQ(manager_.VersionText(), "");
  EXPECT_EQ(CodeOf(manager_.FamilyCode()), 11) << "the family code outlives the close";
  ASSERT_GE(observer_.events.size(), 3u);
  EXPECT_EQ(observer_.events[0], "changing");
  // An identity with an empty version and ID blanks the display on close.
  EXPECT_EQ(observer_.events[1], "identity |");
  EXPECT_EQ(observer_.events.back(), "changed");
  EXPECT_EQ(observer_.controls, ConnectionControlsFor(false, false, kDeviceSerial));
  // When closed, the returned buffer's first byte is 0.
  EXPECT_EQ(manager_.Transceive("version", DataBuffer{}, answer)[0], 0) << "closed answers empty";
}

struct OpenCase {
  const char* name;
  sim::ReaderSpec reader;
  enum Mode { kNormal, kFast, kManual } mode;
  // manualBaud and manualProtocol are used only in kManual mode.
  std::int32_t manualBaud;
  std::int32_t manualProtocol;
  std::int32_t family;  // expected
  const char* version;  // expected "Reader:" text
  const char* notice = nullptr;  // expected status-bar notice
};

// Makes gtest print the case's name in failure messages instead of raw bytes.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

class OpenModeTest : public ConnectionManagerTest,
                     public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenModeTest, OpensOrSaysWhy) {
  const OpenCase& c = GetParam();
  Serve({c.reader});
  switch (c.mode) {
    case OpenCase::kNormal: manager_.OpenOrClose(); break;
    case OpenCase::kFast: manager_.OpenOrCloseFast(); break;
    case OpenCase::kManual: manager_.OpenManually(c.manualBaud, c.manualProtocol); break;
  }
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(manager_.VersionText(), c.version);
  EXPECT_EQ(CodeOf(manager_.FamilyCode()), c.family);
  // A manual open takes its framing from the chosen protocol; the other modes take it from what
  // the reader actually speaks.
  EXPECT_EQ(manager_.IsAscii(), c.mode == OpenCase::kManual
                                    ? c.manualProtocol == ManualOpenChoice::kAscii
                                    : !c.reader.binary);
  // A manual open uses the given rate even when it is wrong, e.g. 9600 against a reader at 38400
  // in ManualWrongRate.
  EXPECT_EQ(GetBaudRate(manager_.SerialPort()),
            c.mode == OpenCase::kManual ? c.manualBaud : c.reader.baudRate);
  // Only a fast open shows as fast in the controls.
  EXPECT_EQ(manager_.Controls(),
            ConnectionControlsFor(true, c.mode == OpenCase::kFast, kDeviceSerial));
  EXPECT_EQ(observer_.notices,
            c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
  // A manual open never scans; normal and fast opens always report at least one step.
  EXPECT_EQ(observer_.scanSteps.empty(), c.mode == OpenCase::kManual);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, OpenModeTest,
    testing::Values(
        OpenCase{"NormalAscii", Reader("Plenivox 1.1", false, 9600, 1), OpenCase::kNormal, 0,
                 0, 11, "Plenivox 1.1"},
        OpenCase{"NormalBinary", Reader("Zwyn 2.1", true, 115200, 3), OpenCase::kNormal, 0, 0,
                 7, "Zwyn 2.1"},
        OpenCase{"FastBinary", Reader("Zwyn 2.0", true, 460800, 1), OpenCase::kFast, 0, 0, 4,
                 "Zwyn 2.0"},
        OpenCase{"FastAscii", Reader("Mifare 1.0", false, 9600, 1), OpenCase::kFast, 0, 0, 8,
                 "Mifare 1.0"},
        OpenCase{"ManualBinary", Reader("Plenivox 1.0", true, 38400, 2), OpenCase::kManual,
                 38400, ManualOpenChoice::kBinary, 6, "Plenivox 1.0"},
        OpenCase{"ManualAscii", Reader("QVR 1.0", false, 19200, 1), OpenCase::kManual, 19200,
                 ManualOpenChoice::kAscii, 5, "QVR 1.0"},
        OpenCase{"UnknownFirmware", Reader("Acme 7.0", false, 9600, 1), OpenCase::kNormal, 0, 0,
                 0, "Unknown"},
        // A manual open does not probe: a line at the wrong rate still opens, with a reader
        // that never answered, so that the user can talk to it and see nothing comes back.
        OpenCase{"ManualWrongRate", Reader("Plenivox 1.1", true, 38400, 1), OpenCase::kManual,
                 9600, ManualOpenChoice::kBinary, 0, "Unknown", kReaderDidNotAnswer.data()},
        OpenCase{"ManualWrongRateAscii", Reader("Plenivox 1.1", false, 38400, 1), OpenCase::kManual,
                 9600, ManualOpenChoice::kAscii, 0, "Unknown", kReaderDidNotAnswer.data()},
        // A reader that does answer, though with a version the program does not know, is no
        // silent line.
        OpenCase{"ManualUnknownFirmware", Reader("Acme 7.0", false, 9600, 1), OpenCase::kManual,
                 9600, ManualOpenChoice::kAscii, 0, "Unknown"}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The scan tells the user interface each rate and framing it tries; a cancel leaves the
// reader closed without an error box.
TEST_F(ConnectionManagerTest, ScanCanBeCancelledAndLeavesTheReaderClosed) {
  // The reader sits at 230400 ASCII, and cancelling at "115200 binary" stops the scan before that
  // rate is tried.
  Serve({Reader("Plenivox 1.1", false, 230400, 1)});
  observer_.cancelAt = "115200 binary";
  manager_.OpenOrClose();
  EXPECT_FALSE(manager_.IsOpen());
  // A cancelled scan leaves no port open.
  EXPECT_EQ(manager_.SerialPort(), nullptr);
  EXPECT_EQ(observer_.scanSteps,
            (std::vector<std::string>{"9600 ascii", "9600 binary", "115200 ascii", "115200 binary"}));
  EXPECT_EQ(observer_.Errors(), std::vector<std::string>{});
  // A cancel is shown as a status notice, not as an error box.
  EXPECT_EQ(observer_.notices, std::vector<std::string>{std::string(kScanCancelled)});
  EXPECT_EQ(observer_.controls, ConnectionControlsFor(false, false, kDeviceSerial));
  EXPECT_EQ(observer_.events.back(), "changed");

  // The next open scans again from the start and finds the reader.
  observer_ = RecordingObserver{};
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen());
  EXPECT_EQ(observer_.scanSteps.front(), "9600 ascii");
  // The scan stops at the first step where the reader answers, here "230400 ascii".
  EXPECT_EQ(observer_.scanSteps.back(), "230400 ascii");
  EXPECT_EQ(observer_.notices, std::vector<std::string>{});
}

TEST_F(ConnectionManagerTest, ManualSettingsServeOneOpenOnly) {
  Serve({Reader("Plenivox 1.1", true, 115200, 1)});
  manager_.OpenManually(115200, ManualOpenChoice::kBinary);
  ASSERT_TRUE(manager_.IsOpen());
  // Closing resets the reader, so the manual settings are not used again.
  manager_.OpenOrClose();
  // Reset by the close, the reader comes back with its EEPROM settings, which the automatic
  // scan finds without being told.
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_FALSE(manager_.IsAscii());
  // The manual rate is still reported, though the second open found the reader by scanning.
  EXPECT_EQ(manager_.ManualBaudRate(), 115200);
}

TEST_F(ConnectionManagerTest, SeveralReadersOnABinaryBusLetTheUserChoose) {
  Serve({Reader("Zwyn 2.1", true, 115200, 1, {0x01, 0x01, 0x01, 0x01, 0x01}),
         Reader("Plenivox 1.1", true, 115200, 0xC8, {0x02, 0x02, 0x02, 0x02, 0x02})});
  // The second offered station, 0xC8, is picked.
  observer_.choice = 1;
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(observer_.offered, (std::vector<std::uint8_t>{0x01, 0xC8}));
  EXPECT_EQ(manager_.VersionText(), "Plenivox 1.1");
  // The device ID comes from the chosen reader: five 0x02 bytes give "0202020202".
  EXPECT_EQ(manager_.DeviceId(), "0202020202");
  EXPECT_EQ(GetStationId(manager_.SerialReader()), 0xC8);
}

TEST_F(ConnectionManagerTest, OneReaderOrAsciiFramingNeedsNoChoice) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "ascii");
    // Each pass starts a new simulator; the previous pass closed first, since a device name cannot
    // be set while open.
    Serve({Reader("Zwyn 2.2", binary, binary ? 115200 : 9600, 7)});
    observer_.events.clear();
    manager_.OpenOrClose();
    ASSERT_TRUE(manager_.IsOpen());
    EXPECT_EQ(std::count(observer_.events.begin(), observer_.events.end(), "choose"), 0);
    if (binary) {
      EXPECT_EQ(GetStationId(manager_.SerialReader()), 7);
    }
    manager_.OpenOrClose();
    // Dropping the simulator after the close frees the way for the next pass's Serve.
    simulator_.reset();
  }
}

// The command line's --station: the named reader is addressed without a scan or a question,
// in binary framing on a bus and in ASCII framing alike.
TEST_F(ConnectionManagerTest, GivenStationIsAddressedWithoutAChoice) {
  Serve({Reader("Zwyn 2.1", true, 115200, 1, {0x01, 0x01, 0x01, 0x01, 0x01}),
         Reader("Plenivox 1.1", true, 115200, 0xC8, {0x02, 0x02, 0x02, 0x02, 0x02})});
  // Set before the open, the station ID skips the scan's choice.
  manager_.SetStationId(0xC8);
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(std::count(observer_.events.begin(), observer_.events.end(), "choose"), 0);
  EXPECT_EQ(GetStationId(manager_.SerialReader()), 0xC8);
  EXPECT_EQ(manager_.DeviceId(), "0202020202");
  manager_.OpenOrClose();
  simulator_.reset();

  // The manager is closed and the simulator dropped above, so this Serve can set the new device
  // name.
  Serve({Reader("Zwyn 2.2", false, 9600, 7)});
  manager_.SetStationId(7);
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(GetStationId(manager_.SerialReader()), 7);
}

// The end of a command-line run releases the reader without the reset a close sends: a new
// station ID stored in its EEPROM takes effect only at the next close.
TEST_F(ConnectionManagerTest, ReleaseLeavesTheReaderUnreset) {
  Serve({Reader("Zwyn 2.2", false, 9600, 1)});
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  // The write takes effect only after the reader resets; the check at the end shows it then
  // reports station 5.
  ASSERT_TRUE(simulator_->reader(0).setEeprom(0x0A, 0x05));
  observer_.events.clear();
  manager_.Release();
  EXPECT_FALSE(manager_.IsOpen());
  // Release tells the user interface nothing.
  EXPECT_TRUE(observer_.events.empty()) << testing::PrintToString(observer_.events);
  // Still 1, because Release sent no reset.
  EXPECT_EQ(simulator_->reader(0).stationId(), 1);

  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  manager_.OpenOrClose();
  // The close resets the reader, which now takes the station ID from its EEPROM.
  EXPECT_EQ(simulator_->reader(0).stationId(), 5);
}

TEST_F(ConnectionManagerTest, ReaderInItsBootloaderBringsTheFirmwarePageForward) {
  Serve({Reader("Bootloader 1.2", false, 9600, 1)});
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(CodeOf(manager_.FamilyCode()), 0);
  // In its bootloader the reader brings the Firmware page forward before the controls are shown.
  const auto page = std::find(observer_.events.begin(), observer_.events.end(), "page Firmware");
  ASSERT_NE(page, observer_.events.end()) << testing::PrintToString(observer_.events);
  EXPECT_LT(page - observer_.events.begin(),
            std::find(observer_.events.begin(), observer_.events.end(), "controls") -
                observer_.events.begin());
}

TEST_F(ConnectionManagerTest, DeviceGoneBeforeTheOpenIsReported) {
  Serve({Reader("Plenivox 1.1", false, 9600, 1)});
  const std::string path = simulator_->slavePath();
  // Stopping the simulator removes the device path before any open is tried.
  simulator_->stop();
  manager_.OpenOrClose();
  EXPECT_FALSE(manager_.IsOpen());
  // The fixed message, and the cause on a second line.
  ASSERT_EQ(observer_.Errors().size(), 1u);
  // rfind(prefix, 0) == 0 tests for a prefix: the fixed message, a newline, then the cause naming
  // the path; more text may follow.
  EXPECT_EQ(observer_.Errors().front().rfind(std::string(kCannotOpenDevice) + "\nNo such device: \"" + path + "\". ", 0),
            0u)
      << observer_.Errors().front();
  EXPECT_EQ(observer_.controls, ConnectionControlsFor(false, false, kDeviceSerial));

  // A name that is neither a device path nor a PC/SC reader pcscd knows.
  observer_.events.clear();
  // Any name is accepted here; the problem only shows when the open is attempted.
  ASSERT_TRUE(manager_.SetDeviceName("/dev/tagwright-no-such-port"));
  manager_.OpenOrCloseFast();
  ASSERT_EQ(observer_.Errors().size(), 1u);
  EXPECT_EQ(observer_.Errors().front().rfind(
                std::string(kCannotOpenDevice) + "\nNo such device: \"/dev/tagwright-no-such-port\". ", 0),
            0u)
      << observer_.Errors().front();
}

TEST_F(ConnectionManagerTest, UnpluggedReaderIsReportedAndCanBeClosedAndReopened) {
  Serve({Reader("Plenivox 1.1", false, 9600, 1)});
  const std::string path = simulator_->slavePath();
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen());
  ASSERT_TRUE(manager_.LineAlive());

  simulator_->stop();
  DataBuffer answer{};
  // With the line gone, a command answers with 0 and the line is reported dead.
  EXPECT_EQ(manager_.Transceive("version", DataBuffer{}, answer)[0], 0);
  EXPECT_FALSE(manager_.LineAlive());

  // ResetCommunication reports the lost device as the single error.
  manager_.ResetCommunication();
  EXPECT_EQ(observer_.Errors(), std::vector<std::string>{std::string(kDeviceGone)});

  // Closing after an unplug must not hang on the missing device; five seconds is the limit
  // allowed.
  const auto start = std::chrono::steady_clock::now();
  manager_.OpenOrClose();
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  // Plugged in again (a new simulator), the same steps open it.
  Serve({Reader("Zwyn 2.1", false, 9600, 1)});
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen()) << testing::PrintToString(observer_.Errors());
  EXPECT_EQ(manager_.VersionText(), "Zwyn 2.1");
}

TEST_F(ConnectionManagerTest, ResetAndReconnectPassesThroughClosedBackToOpen) {
  Serve({Reader("Zwyn 2.1", true, 115200, 4)});
  manager_.OpenOrCloseFast();
  ASSERT_TRUE(manager_.IsOpen());
  observer_.events.clear();
  // ResetAndReconnect passes through closed, hence two "changed" events and the blank identity at
  // index 1, then reopens with the fast flag kept.
  manager_.ResetAndReconnect();
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_TRUE(manager_.FastOpen());
  EXPECT_EQ(std::count(observer_.events.begin(), observer_.events.end(), "changed"), 2);
  EXPECT_EQ(observer_.events[1], "identity |");
  EXPECT_EQ(observer_.controls, ConnectionControlsFor(true, true, kDeviceSerial));
}

TEST_F(ConnectionManagerTest, ReopenLooksFirstWhereTheReaderWasFoundAndOnlyThen) {
  Serve({Reader("Plenivox 1.1", true, 460800, 1)});
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen());
  // Switched to binary framing or not, the reader is looked for where it was found.
  manager_.FramingSwitchedToBinary();
  observer_ = RecordingObserver{};
  manager_.Reopen();
  ASSERT_TRUE(manager_.IsOpen());
  // The reopen tries only the step where the reader was found.
  EXPECT_EQ(observer_.scanSteps, std::vector<std::string>{"460800 binary"});
  EXPECT_EQ(std::count(observer_.events.begin(), observer_.events.end(), "changed"), 2);
  EXPECT_EQ(manager_.VersionText(), "Plenivox 1.1");

  // An ordinary close and open scans from the start of the table again.
  manager_.OpenOrClose();
  observer_ = RecordingObserver{};
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen());
  // An ordinary open starts at the head of the scan table, not at the remembered step.
  EXPECT_EQ(observer_.scanSteps.front(), "9600 ascii");

  // Closed, there is nothing to reopen.
  manager_.OpenOrClose();
  observer_ = RecordingObserver{};
  // While closed, Reopen does nothing and tells the user interface nothing.
  manager_.Reopen();
  EXPECT_FALSE(manager_.IsOpen());
  EXPECT_EQ(observer_.events, std::vector<std::string>{});
}

TEST_F(ConnectionManagerTest, TimeoutGoesToTheOpenPortAndToLaterPorts) {
  Serve({Reader("Plenivox 1.1", false, 9600, 1)});
  // The starting value is kept so it can be put back at the end.
  const std::uint32_t before = manager_.TimeoutMs();
  manager_.OpenOrClose();
  ASSERT_TRUE(manager_.IsOpen());
  manager_.SetTimeoutMs(1200);
  // A new timeout is applied at once to the open port.
  EXPECT_EQ(GetTimeout(manager_.SerialPort()), 1200u);
  manager_.OpenOrClose();
  // The value is kept after the close, for ports opened later.
  EXPECT_EQ(manager_.TimeoutMs(), 1200u);
  manager_.SetTimeoutMs(before);
}

TEST_F(ConnectionManagerTest, PcscCallsWithoutAPcscReaderDoNothing) {
  Serve({Reader("Plenivox 1.1", false, 9600, 1)});
  manager_.OpenOrClose();
  std::array<std::uint8_t, 16> answer{};
  std::size_t length = 99;
  // Without a PC/SC reader the call fails with a non-zero result and sets the length to 0,
  // overwriting the 99 placed there.
  EXPECT_NE(manager_.PcscControl("v", {}, answer, length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(manager_.PollPcscStatus().statusChanged);
  // With no PC/SC reader the status text is "N/A".
  EXPECT_EQ(manager_.PcscStatus().StatusText(), "N/A");
}

}  // namespace
}  // namespace tw
