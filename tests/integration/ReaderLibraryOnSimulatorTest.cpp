// The reader library against simulated readers on real pseudo-terminals.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include "tests/integration/SimReaderFixture.h"

namespace tw::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Opens at the reader's own rate and framing without any scan; identification fills in the
// version, the family and a ten-character serial, and an ASCII line reports status mode 0.
TEST_F(SimReaderTest, ManualOpenInAsciiFraming) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  EXPECT_EQ(IsBinaryProtocol(port_), 0);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Plenivox 1.1");
  EXPECT_EQ(GetFamilyName(reader_), "Plenivox");
  EXPECT_EQ(GetSerialNumber(reader_).size(), 10u);
  EXPECT_EQ(GetStatusMode(reader_), 0);
  EXPECT_EQ(sendAscii("version"), "Plenivox 1.1");
}

TEST_F(SimReaderTest, ManualOpenInBinaryFraming) {
  startBus({Spec("Zwyn 2.1", true, 115200, 7)});
  openManual(115200, true, 7);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Zwyn 2.1");
  EXPECT_EQ(GetStationId(reader_), 7);
  EXPECT_EQ(GetSerialNumber(reader_).size(), 10u);
  DataBuffer answer{};
  // In binary framing the answer is counted: answer[0] is the byte count and the data follows.
  // Register 0x0A gives back one byte, the station id 7 that the reader was started with.
  Transceive(reader_, "read register", CountedData(std::vector<std::uint8_t>{0x0A}), answer);
  ASSERT_EQ(answer[0], 1);
  EXPECT_EQ(answer[1], 7);
}

// The reader runs at 57600 while the line is opened at 9600, so no query is answered.
// Identification falls back to the "Unknown" family, and a raw ASCII exchange returns empty text.
TEST_F(SimReaderTest, WrongBaudRateGetsNoAnswer) {
  startBus({Spec("Plenivox 1.1", false, 57600)});
  SetTimeout(nullptr, 100);
  openManual(9600, false);
  EXPECT_EQ(GetFamilyName(reader_), "Unknown");
  EXPECT_EQ(sendAscii("version"), "");
}

// One scan case: the rate the simulated ASCII reader runs at, the scan flags handed to
// OpenReaderPort, and whether a port should come back.
struct ScanCase {
  int baud;
  int flags;
  bool found;
};

class ScanTest : public SimReaderTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, FindsTheReaderOnlyAtRatesItTries) {
  const ScanCase c = GetParam();
  startBus({Spec("Plenivox 1.1", false, c.baud)});
  SetTimeout(nullptr, 100);
  // Empty manual settings together with non-zero flags make the open a scan, and the scan leaves
  // the port at the rate it found.
  port_ = OpenReaderPort(path(), c.flags, {});
  // When nothing answers at any rate the scan tries, the open returns no port.
  if (!c.found) {
    EXPECT_EQ(port_, nullptr);
    return;
  }
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(GetBaudRate(port_), c.baud);
  EXPECT_EQ(IsBinaryProtocol(port_), 0);
}

// Without kScanFirstFourRates every listed rate is found. With it only the first four rates of the
// table are tried. The progress tests below show the order as 9600, 115200, 460800 and then the
// rest, so 57600 and 460800 are still found while 38400 and 230400 are not.
INSTANTIATE_TEST_SUITE_P(
    EachRate, ScanTest,
    ::testing::Values(ScanCase{9600, kScanUserPortProbe, true}, ScanCase{19200, kScanUserPortProbe, true},
                      ScanCase{38400, kScanUserPortProbe, true}, ScanCase{57600, kScanUserPortProbe, true},
                      ScanCase{115200, kScanUserPortProbe, true}, ScanCase{230400, kScanUserPortProbe, true},
                      ScanCase{460800, kScanUserPortProbe, true},
                      ScanCase{57600, kScanUserPortProbe | kScanFirstFourRates, true},
                      ScanCase{460800, kScanUserPortProbe | kScanFirstFourRates, true},
                      ScanCase{38400, kScanUserPortProbe | kScanFirstFourRates, false},
                      ScanCase{230400, kScanUserPortProbe | kScanFirstFourRates, false}),
    [](const auto& info) {
      // Two cases share the rate 57600 and two share 460800, so the suffix keeps every generated
      // test name distinct.
      return std::to_string(info.param.baud) + ((info.param.flags & kScanFirstFourRates) ? "_first_four" : "");
    });

// One reopen case: where the reader really is, what the caller last saw (or nothing), and the
// progress steps the scan must report.
struct LastSeenCase {
  int baud;
  bool binary;
  // Handed to the scan as its starting point; it need not match where the reader is now.
  std::optional<PortSettings> lastSeen;
  // The scan steps told to the progress callback, each rate and framing once, in order.
  std::vector<std::pair<int, bool>> steps;
  // Used as the generated test name, so it has to stay a valid identifier.
  const char* name;
};

class LastSeenScanTest : public SimReaderTest, public ::testing::WithParamInterface<LastSeenCase> {};

TEST_P(LastSeenScanTest, StartsWhereTheReaderWasAndStillSearchesTheRest) {
  const LastSeenCase c = GetParam();
  startBus({Spec("Plenivox 1.1", c.binary, c.baud, 1)});
  SetTimeout(nullptr, 100);
  std::vector<std::pair<int, bool>> steps;
  port_ = OpenReaderPort(path(), kScanStationQuery, {},
                         [&steps](std::int32_t baud, bool binary) {
                           // The callback can be told the same rate and framing more than once in
                           // a row; only changes are kept, so each step appears once.
                           if (steps.empty() || steps.back() != std::pair<int, bool>{baud, binary}) {
                             steps.emplace_back(baud, binary);
                           }
                           // Returning true lets the scan go on. The cancellation test below
                           // returns false to stop it.
                           return true;
                         },
                         c.lastSeen);
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(GetBaudRate(port_), c.baud);
  EXPECT_EQ(IsBinaryProtocol(port_), c.binary ? 1 : 0);
  EXPECT_EQ(steps, c.steps);
  // A binary reader is addressed at the station it was started with (1); ASCII has no stations, so
  // the broadcast address is used.
  reader_ = IdentifyReader(port_, c.binary ? 1 : kBroadcastStation, 0);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Plenivox 1.1");
}

// In rate_changed the scan first tries the last rate (460800 binary, then ASCII). It then walks
// the table without that rate, ASCII before binary at each rate: 9600 twice, then 115200 ASCII,
// and finally 115200 binary, where the reader is. A last rate outside the table (14400) is
// skipped, so the first table step already finds the 9600 reader.
INSTANTIATE_TEST_SUITE_P(
    Reopen, LastSeenScanTest,
    ::testing::Values(
        LastSeenCase{460800, true, PortSettings{460800, 1}, {{460800, true}}, "binary_where_it_was"},
        LastSeenCase{57600, false, PortSettings{57600, 0}, {{57600, false}}, "ascii_where_it_was"},
        // The bootloader left the line in binary framing; the new firmware answers in ASCII.
        LastSeenCase{460800, false, PortSettings{460800, 1}, {{460800, true}, {460800, false}}, "framing_changed"},
        // Factory defaults after the update: the last rate first, then the table without it.
        LastSeenCase{115200, true, PortSettings{460800, 1},
                     {{460800, true}, {460800, false}, {9600, false}, {9600, true}, {115200, false}, {115200, true}},
                     "rate_changed"},
        LastSeenCase{9600, false, PortSettings{14400, 0}, {{9600, false}}, "rate_not_in_table"},
        LastSeenCase{115200, true, std::nullopt, {{9600, false}, {9600, true}, {115200, false}, {115200, true}},
                     "no_last_rate"}),
    [](const auto& info) { return std::string(info.param.name); });

// The station query scan both finds the binary line at 115200 and leaves the port able to list the
// single station 3.
TEST_F(SimReaderTest, ScanFindsBinaryReaderWithStationQuery) {
  startBus({Spec("Plenivox 1.1", true, 115200, 3)});
  SetTimeout(nullptr, 100);
  port_ = OpenReaderPort(path(), kScanStationQuery, {});
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(GetBaudRate(port_), 115200);
  EXPECT_EQ(IsBinaryProtocol(port_), 1);
  EXPECT_EQ(ScanStationIds(port_), std::vector<std::uint8_t>{3});
}

// The fast probe also recognises binary framing, here at 57600.
TEST_F(SimReaderTest, FastScanFindsBinaryReaderWithUserPortProbe) {
  startBus({Spec("Mifare 1.0", true, 57600, 2)});
  SetTimeout(nullptr, 100);
  port_ = OpenReaderPort(path(), kScanUserPortProbe, {});
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(GetBaudRate(port_), 57600);
  EXPECT_EQ(IsBinaryProtocol(port_), 1);
}

// The fifth Spec argument makes the reader put a status byte before its answers; the scan and
// identification must detect it, which shows as status mode 2.
TEST_F(SimReaderTest, StatusPrefixIsDetectedAndSplitOff) {
  startBus({Spec("Plenivox 1.1", true, 9600, 1, true)});
  SetTimeout(nullptr, 100);
  port_ = OpenReaderPort(path(), kScanUserPortProbe | kScanFirstFourRates, {});
  ASSERT_NE(port_, nullptr);
  reader_ = IdentifyReader(port_, 1, 0);
  ASSERT_NE(reader_, nullptr);
  EXPECT_EQ(GetStatusMode(reader_), 2);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Plenivox 1.1");
  DataBuffer answer{};
  Transceive(reader_, "read register", CountedData(std::vector<std::uint8_t>{0x0A}), answer);
  // Even with the status byte present, the counted answer holds only the data: one byte, the
  // station id 1.
  ASSERT_EQ(answer[0], 1);
  EXPECT_EQ(answer[1], 1);
  // The status split off the last answer has bit 0 clear. Taking it consumes it, so a second take
  // reads 0xFF.
  EXPECT_EQ(TakeLastStatus(reader_) & 1, 0);
  EXPECT_EQ(TakeLastStatus(reader_), 0xFF);
}

TEST_F(SimReaderTest, StationScanHearsEveryReaderOnTheBus) {
  startBus({Spec("Plenivox 1.1", true, 115200, 4), Spec("Zwyn 2.0", true, 115200, 9),
            Spec("Plenivox 1.0", true, 115200, 200)});
  // Flags 0 with explicit settings open the line at 115200 binary without scanning.
  port_ = OpenReaderPort(path(), 0, PortSettings{115200, 1});
  ASSERT_NE(port_, nullptr);
  auto ids = ScanStationIds(port_);
  // The three readers answer in no fixed order, so the ids are sorted before the comparison.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint8_t>{4, 9, 200}));

  reader_ = IdentifyReader(port_, 9, 0);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Zwyn 2.0");
  // Broadcast reaches every reader; each answers, and the first answer is taken.
  SetBroadcast(reader_, 1);
  DataBuffer answer{};
  Transceive(reader_, "version", DataBuffer{}, answer);
  // Only that some reader answered is checked, since any of the three may come first.
  EXPECT_GT(answer[0], 0);
  SetBroadcast(reader_, 0);
  // The other readers' broadcast answers are still on the line. Flushing drops them, so the next
  // addressed exchange gets station 9's own answer.
  FlushPort(port_);
  Transceive(reader_, "version", DataBuffer{}, answer);
  const auto bytes = CountedOf(answer);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Zwyn 2.0");
}

// The whole open as the program makes it: find the line (scan or manual settings), list the
// stations in binary framing, identify the reader at the station found.
struct OpenPathCase {
  const char* name;
  sim::ReaderSpec reader;
  int scanFlags;  // 0: manual open at the reader's own settings
  const char* family;
  // Expected status mode after identification: 0 for ASCII, 1 for binary without a status byte, 2
  // with one.
  std::uint8_t statusMode;
};

// Lets googletest print a failing case by its name instead of as raw bytes.
void PrintTo(const OpenPathCase& c, std::ostream* out) { *out << c.name; }

class OpenPathTest : public SimReaderTest, public ::testing::WithParamInterface<OpenPathCase> {};

TEST_P(OpenPathTest, IdentifiesTheReaderAndItsFraming) {
  const OpenPathCase& c = GetParam();
  startBus({c.reader});
  SetTimeout(nullptr, 150);
  // Built from the reader's own spec, so the manual cases (scanFlags 0) open at exactly the rate
  // and framing the reader uses.
  const auto manual = PortSettings{c.reader.baudRate, static_cast<std::uint8_t>(c.reader.binary)};
  port_ = OpenReaderPort(path(), c.scanFlags, manual);
  ASSERT_NE(port_, nullptr);
  std::uint8_t station = kBroadcastStation;
  // Station ids exist only in binary framing; on an ASCII line the reader stays addressed by
  // broadcast.
  if (IsBinaryProtocol(port_)) {
    EXPECT_EQ(ScanStationIds(port_), std::vector<std::uint8_t>{c.reader.stationId});
    station = c.reader.stationId;
  }
  reader_ = IdentifyReader(port_, station, 0);
  EXPECT_EQ(GetFamilyName(reader_), c.family);
  EXPECT_EQ(GetFirmwareVersion(reader_), c.reader.version);
  EXPECT_EQ(GetStatusMode(reader_), c.statusMode);
  // Unlike the silent-line case below, a reader that gave any answer is marked as having answered.
  EXPECT_TRUE(ReaderAnswered(reader_));
}

// The status mode follows the framing and the status byte: 0 for the ASCII readers, 2 for the Zwyn
// spec with the status byte (whether scanned or opened manually), and 1 without it.
INSTANTIATE_TEST_SUITE_P(
    Paths, OpenPathTest,
    ::testing::Values(
        // The ASCII probe "pr" is "p" and then "r" to this firmware: what it leaves behind must
        // not become the answer to the version query.
        OpenPathCase{"korvatin0_scan", Spec("KORVATIN 0.12b"), kScanStationQuery, "KORVATIN 0", 0},
        OpenPathCase{"korvatin0_fast_scan", Spec("KORVATIN 0.12b"), kScanUserPortProbe, "KORVATIN 0", 0},
        OpenPathCase{"korvatin0_manual", Spec("KORVATIN 0.12b"), 0, "KORVATIN 0", 0},
        OpenPathCase{"plenivox_scan", Spec("Plenivox 1.1"), kScanStationQuery, "Plenivox", 0},
        OpenPathCase{"status_byte_scan", Spec("Zwyn 2.1", true, 9600, 3, true), kScanStationQuery,
                     "Zwyn 2", 2},
        // A manual open has no scan to find the status byte: the station list and the
        // identification answers show it.
        OpenPathCase{"status_byte_manual", Spec("Zwyn 2.1", true, 9600, 3, true), 0, "Zwyn 2", 2},
        OpenPathCase{"no_status_byte_manual", Spec("Zwyn 2.1", true, 9600, 3), 0, "Zwyn 2", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan tells each rate and framing it tries, in the table's order, and stops when told to.
TEST_F(SimReaderTest, ScanTellsItsProgressAndStopsWhenCancelled) {
  // Found only at 460800 ASCII, which the scan reaches as its fifth step.
  startBus({Spec("Plenivox 1.1", false, 460800)});
  SetTimeout(nullptr, 100);
  using Step = std::pair<std::int32_t, bool>;
  std::vector<Step> told;
  auto record = [&told](std::int32_t baud, bool binary) {
    if (told.empty() || told.back() != Step{baud, binary}) told.push_back({baud, binary});
  };

  Clock::time_point cancelledAt{};
  // The first scan cancels once it reaches 115200 binary, the fourth step, before it gets to the
  // reader's rate.
  port_ = OpenReaderPort(path(), kScanStationQuery, {}, [&](std::int32_t baud, bool binary) {
    record(baud, binary);
    if (baud == 115200 && binary) {
      cancelledAt = Clock::now();
      return false;
    }
    return true;
  });
  // A cancelled scan returns no port, and the 500 ms bound shows it stops soon after the callback
  // refuses.
  EXPECT_EQ(port_, nullptr);
  // cancelledAt is set inside the callback, so the bound covers only the time from the refusal
  // until the open returns.
  EXPECT_LT(Clock::now() - cancelledAt, std::chrono::milliseconds(500));
  // The steps before the refusal, ASCII before binary at each rate.
  EXPECT_EQ(told, (std::vector<Step>{{9600, false}, {9600, true}, {115200, false}, {115200, true}}));

  told.clear();
  port_ = OpenReaderPort(path(), kScanStationQuery, {}, [&](std::int32_t baud, bool binary) {
    record(baud, binary);
    return true;
  });
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(GetBaudRate(port_), 460800);
  EXPECT_EQ(told.back(), (Step{460800, false}));
  // Five steps: 9600 and 115200 in both framings, then 460800 ASCII, where the reader answers and
  // the scan ends without trying binary.
  EXPECT_EQ(told.size(), 5u);
}

// A manual open where nothing answers still gives an Unknown reader, but it is told as silent.
TEST_F(SimReaderTest, SilentLineIsToldApartFromAnUnknownReader) {
  // The rate mismatch again, so nothing on the line answers.
  startBus({Spec("Plenivox 1.1", false, 57600)});
  SetTimeout(nullptr, 100);
  openManual(9600, false);
  EXPECT_EQ(GetFamilyName(reader_), "Unknown");
  EXPECT_FALSE(ReaderAnswered(reader_));
  // A null reader also counts as not answered.
  EXPECT_FALSE(ReaderAnswered(nullptr));
}

// This firmware does not know the station query, yet the ASCII station scan still reports the
// single station 1.
TEST_F(SimReaderTest, AsciiStationScanOfReaderThatDoesNotKnowTheQuery) {
  startBus({Spec("KORVATIN 0.12b")});
  openManual(9600, false);
  EXPECT_EQ(ScanStationIds(port_), std::vector<std::uint8_t>{1});
}

struct FamilyCase {
  const char* version;
  bool binary;
  const char* family;
  const char* reportedVersion;
};

class IdentifyTest : public SimReaderTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(IdentifyTest, ChoosesTheFamilyFromTheVersionText) {
  const FamilyCase c = GetParam();
  startBus({Spec(c.version, c.binary)});
  SetTimeout(nullptr, 150);
  // Binary readers are started at station 1 (the Spec default used here) and addressed there;
  // ASCII readers by broadcast.
  openManual(9600, c.binary, c.binary ? 1 : kBroadcastStation);
  EXPECT_EQ(GetFamilyName(reader_), c.family);
  EXPECT_EQ(GetFirmwareVersion(reader_), c.reportedVersion);
}

// The family is not always a prefix of the version: "KORVATIN 1.0" is put in the QVR family, while
// "KORVATIN 0.12b" gets "KORVATIN 0".
INSTANTIATE_TEST_SUITE_P(
    Families, IdentifyTest,
    ::testing::Values(FamilyCase{"Zwyn 2.2", false, "Zwyn 2", "Zwyn 2.2"},
                      FamilyCase{"ISO 0.9v", false, "ISO 0.9", "ISO 0.9v"},
                      FamilyCase{"QVR 1.0", true, "QVR", "QVR 1.0"},
                      FamilyCase{"Mifare 0.15e", false, "Mifare 0.15", "Mifare 0.15e"},
                      FamilyCase{"Mifare 1.0", true, "Mifare 1", "Mifare 1.0"},
                      FamilyCase{"KORVATIN 0.12b", false, "KORVATIN 0", "KORVATIN 0.12b"},
                      FamilyCase{"KORVATIN 1.0", false, "QVR", "KORVATIN 1.0"},
                      FamilyCase{"Plenivox 1.0", true, "Plenivox", "Plenivox 1.0"},
                      // Firmware that does not know the version query is found by the probe.
                      FamilyCase{"Mifare 0.14e/f", false, "Mifare 0.14", "Mifare 0.14e/f"},
                      FamilyCase{"Mifare 0.14e/f", true, "Mifare 0.14", "Mifare 0.14e/f"}),
    [](const auto& info) {
      // Versions hold spaces, dots and a slash, and "Mifare 0.14e/f" appears in both framings. The
      // framing suffix together with the underscore replacement keeps the names valid and unique.
      std::string name = std::string(info.param.version) + (info.param.binary ? "_binary" : "_ascii");
      for (auto& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(SimReaderTest, CollectModeReturnsAtOnceOnAQuietLine) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  SetReceiveMode(port_, kReceiveCollect);
  DataBuffer answer{};
  const auto start = Clock::now();
  // Nothing is pending on the line, so each collect read should return at once with nothing.
  for (int i = 0; i < 50; ++i) ReadAnswer(reader_, answer);
  EXPECT_TRUE(IsEmptyData(answer));
  // Fifty reads that each waited the 10 ms line wait would take half a second.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(SimReaderTest, KorvatinAnswersAreNormalisedToLines) {
  startBus({Spec("KORVATIN 0.12b")});
  openManual(9600, false);
  // This firmware gives no serial number, so "N/A" is reported. An unknown command comes back as
  // the single line "?".
  EXPECT_EQ(GetSerialNumber(reader_), "N/A");
  EXPECT_EQ(sendAscii("version"), "KORVATIN 0.12b");
  EXPECT_EQ(sendAscii("nonsense"), "?");
}

TEST_F(SimReaderTest, UnsupportedCommandWithoutDataSendsNothing) {
  startBus({Spec("Mifare 1.0")});
  openManual(9600, false);
  EXPECT_FALSE(IsCommandSupported(reader_, "use icode uid"));
  EXPECT_TRUE(IsCommandSupported(reader_, "read block"));
  // The command is unsupported and there is no data to send, so nothing goes out and the call
  // returns -1.
  EXPECT_EQ(SendCommand(reader_, "use icode uid", DataBuffer{}), -1);
}

TEST_F(SimReaderTest, ResponseTimeIsMeasuredFromTheFirstAnswerByte) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  // Before any timer has been started the response time reads 0.0.
  EXPECT_EQ(GetResponseTime(reader_), 0.0);
  StartResponseTimer(reader_);
  EXPECT_EQ(sendAscii("version"), "Plenivox 1.1");
  EXPECT_NE(GetResponseTime(reader_), 0.0);
}

TEST_F(SimReaderTest, ContinuousReadIsCollectedUntilStopped) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  // A classic card with UID 11223344 gives the continuous read something to report.
  simulator_->reader(0).placeCard(sim::Card::classic({0x11, 0x22, 0x33, 0x44}, sim::Card::factoryKey()));
  SendCommand(reader_, "continuous read", DataBuffer{});
  SetReceiveMode(port_, kReceiveCollect);
  std::string seen;
  DataBuffer answer{};
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  // Collect reads hand over whatever has arrived, so the UID can be split across reads. Text is
  // gathered until it appears or three seconds pass.
  while (seen.find("11223344") == std::string::npos && Clock::now() < deadline) {
    seen += TextOf(ReadAnswer(reader_, answer));
    // A 20 ms pause between reads lets reports build up on the line.
    usleep(20000);
  }
  EXPECT_NE(seen.find("11223344"), std::string::npos);
  // Back in normal mode, the resync ends the continuous read so that an ordinary exchange works
  // again.
  SetReceiveMode(port_, kReceiveNormal);
  ResyncReader(reader_);  // "." ends the continuous read
  EXPECT_EQ(sendAscii("version"), "Plenivox 1.1");
}

// A reader reporting every millisecond never pauses: each collect read still hands over what
// has come and returns, rather than reading on until the text limit or the timeout.
TEST_F(SimReaderTest, CollectModeDoesNotHoldTheCallerWhileReportsFlow) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  SetTimeout(port_, 2000);
  // A report every millisecond keeps the line from ever going quiet.
  simulator_->reader(0).setContinuousInterval(std::chrono::milliseconds(1));
  simulator_->reader(0).placeCard(sim::Card::classic({0x11, 0x22, 0x33, 0x44}, sim::Card::factoryKey()));
  SendCommand(reader_, "continuous read", DataBuffer{});
  SetReceiveMode(port_, kReceiveCollect);
  std::size_t reports = 0;
  Clock::duration longest{};
  DataBuffer answer{};
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (reports < 100 && Clock::now() < deadline) {
    const auto start = Clock::now();
    const std::string text(TextOf(ReadAnswer(reader_, answer)));
    // Only the slowest single read counts, since the bound is per read and not for the whole loop.
    longest = std::max(longest, Clock::now() - start);
    // One read can hold several reports, so every occurrence of the UID is counted.
    for (std::size_t at = text.find("11223344"); at != std::string::npos; at = text.find("11223344", at + 1)) {
      ++reports;
    }
  }
  EXPECT_GE(reports, 100u);
  // Reading on to the 510-character limit takes over 50 ms at this rate, to the timeout 2 s.
  EXPECT_LT(longest, std::chrono::milliseconds(40));
  SetReceiveMode(port_, kReceiveNormal);
  ResyncReader(reader_);
  EXPECT_EQ(sendAscii("version"), "Plenivox 1.1");
}

struct FaultCase {
  sim::Fault fault;
  bool binary;
  const char* name;
  bool tooLong = false;  // the spoilt answer is one a counted answer cannot hold
};

class FaultTest : public SimReaderTest, public ::testing::WithParamInterface<FaultCase> {};

// A malformed answer is dropped (or kept partial) and the next exchange works again.
TEST_P(FaultTest, MalformedAnswerDoesNotDisturbTheNextExchange) {
  const FaultCase c = GetParam();
  startBus({Spec("Plenivox 1.1", c.binary)});
  SetTimeout(nullptr, 150);
  openManual(9600, c.binary, 1);
  // The simulator spoils its answers from now on, until the fault is switched off again below.
  simulator_->setAnswerFault(c.fault);
  DataBuffer answer{};
  Transceive(reader_, "version", DataBuffer{}, answer);  // whatever arrives, no crash
  // An answer too long to hand over is told apart from no answer.
  EXPECT_EQ(TakeAnswerTooLong(reader_), c.tooLong);
  // Taking the too-long flag clears it, so a second take is false.
  EXPECT_FALSE(TakeAnswerTooLong(reader_));
  simulator_->setAnswerFault(sim::Fault::None);
  // Flushing drops whatever the spoilt answer left on the line, so it cannot mix into the next
  // exchange.
  FlushPort(port_);
  Transceive(reader_, "version", DataBuffer{}, answer);
  const std::string text = c.binary ? std::string(CountedOf(answer).begin(), CountedOf(answer).end())
                                    : std::string(TextOf(answer));
  EXPECT_EQ(text, "Plenivox 1.1");
}

// Only the binary overlong answer sets tooLong; the ASCII overlong case expects the flag to stay
// clear.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(FaultCase{sim::Fault::BadChecksum, true, "bad_check"},
                      FaultCase{sim::Fault::WrongAddress, true, "wrong_address"},
                      FaultCase{sim::Fault::MissingEnd, true, "missing_end_binary"},
                      FaultCase{sim::Fault::MissingEnd, false, "missing_end_ascii"},
                      FaultCase{sim::Fault::NoiseBefore, true, "noise_binary"},
                      FaultCase{sim::Fault::NoiseBefore, false, "noise_ascii"},
                      FaultCase{sim::Fault::OverlongAnswer, true, "overlong_binary", true},
                      FaultCase{sim::Fault::OverlongAnswer, false, "overlong_ascii"},
                      FaultCase{sim::Fault::Truncated, true, "truncated_binary"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimReaderTest, AnswerOf256BytesFitsOnceTheStatusByteIsSplitOff) {
  startBus({Spec("Plenivox 1.1", true, 9600, 1, true)});
  SetTimeout(nullptr, 300);
  port_ = OpenReaderPort(path(), kScanUserPortProbe | kScanFirstFourRates, {});
  ASSERT_NE(port_, nullptr);
  reader_ = IdentifyReader(port_, 1, 0);
  // The status byte has to be detected first, otherwise the overlong answer would not fit.
  ASSERT_EQ(GetStatusMode(reader_), 2);
  simulator_->setAnswerFault(sim::Fault::OverlongAnswer);
  DataBuffer answer{};
  Transceive(reader_, "version", DataBuffer{}, answer);
  EXPECT_FALSE(TakeAnswerTooLong(reader_));
  // The overlong answer fits once its status byte is split off: the count byte shows 255 data
  // bytes, the most a one-byte count can give.
  ASSERT_EQ(answer[0], 255);
  const auto bytes = CountedOf(answer);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "Plenivox 1.1");
  // The version text comes first and the answer ends with a zero byte.
  EXPECT_EQ(bytes.back(), 0x00);
}

struct LateAnswerCase {
  bool binary;
  std::vector<std::uint32_t> timeoutsMs;
  const char* name;
};

class LateAnswerTest : public SimReaderTest, public ::testing::WithParamInterface<LateAnswerCase> {};

// With timeouts shorter than an answer takes on the line, answers arrive late, in pieces,
// across receive-mode changes and idle reads. Whatever an exchange returns must be its own
// answer or nothing: never a piece of an earlier one.
TEST_P(LateAnswerTest, AnExchangeNeverReturnsAnEarlierAnswer) {
  const LateAnswerCase c = GetParam();
  const std::string version = "Zwyn 2.1 long version text";
  // A long version text makes the answer take longer on the line than the shortest timeouts allow.
  startBus({Spec(version, c.binary)}, true);
  openManual(9600, c.binary, 1);
  const auto textOf = [&](const DataBuffer& answer) {
    if (!c.binary) return std::string(TextOf(answer));
    const auto bytes = CountedOf(answer);
    return std::string(bytes.begin(), bytes.end());
  };
  const DataBuffer registerA = c.binary ? CountedData(std::vector<std::uint8_t>{0x0A}) : TextData("0A");
  const std::string registerValue = c.binary ? std::string(1, '\x01') : "01";
  DataBuffer answer{};
  for (const std::uint32_t timeout : c.timeoutsMs) {
    SetTimeout(port_, timeout);
    // Every timeout is run with each receive mode for the idle read, so late pieces are met in
    // collect, raw and normal modes.
    for (const std::uint8_t idleMode : {kReceiveCollect, kReceiveRaw, kReceiveNormal}) {
      Transceive(reader_, "version", DataBuffer{}, answer);
      const std::string first = textOf(answer);
      // A timed-out exchange may return nothing, but never a fragment of the version text or of an
      // earlier answer.
      EXPECT_TRUE(first.empty() || first == version) << timeout << " ms: " << first;
      SetReceiveMode(port_, idleMode);
      ReadAnswer(reader_, answer);  // an idle read between the exchanges, as the Terminal makes
      SetReceiveMode(port_, kReceiveNormal);
      Transceive(reader_, "read register", registerA, answer);
      const std::string second = textOf(answer);
      EXPECT_TRUE(second.empty() || second == registerValue) << timeout << " ms: " << second;
    }
  }
  // A timeout long enough brings every answer in whole again.
  SetTimeout(port_, 300);
  EXPECT_EQ(textOf(Transceive(reader_, "version", DataBuffer{}, answer)), version);
  EXPECT_EQ(textOf(Transceive(reader_, "read register", registerA, answer)), registerValue);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, LateAnswerTest,
    ::testing::Values(LateAnswerCase{true, {1, 6, 8, 11, 13, 16, 20, 25, 30}, "binary"},
                      LateAnswerCase{false, {1, 6, 8, 11, 13, 16, 20, 25, 30}, "ascii"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the parameterised fault case, this checks that the faulted exchange itself still gives
// back the whole answer behind the noise.
TEST_F(SimReaderTest, NoiseBeforeAValidAnswerStillYieldsIt) {
  startBus({Spec("Plenivox 1.1", true)});
  openManual(9600, true, 1);
  simulator_->setAnswerFault(sim::Fault::NoiseBefore);
  DataBuffer answer{};
  Transceive(reader_, "version", DataBuffer{}, answer);
  const auto bytes = CountedOf(answer);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Plenivox 1.1");
}

TEST_F(SimReaderTest, VanishedReaderGivesEmptyAnswersWithoutHanging) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  // With the simulator stopped the far end of the pseudo-terminal is gone, so every exchange below
  // must come back empty.
  simulator_->stop();
  const auto start = Clock::now();
  DataBuffer answer{};
  for (int i = 0; i < 20; ++i) {
    Transceive(reader_, "version", DataBuffer{}, answer);
    EXPECT_TRUE(IsEmptyData(answer));
  }
  ResyncReader(reader_);
  FlushPort(port_);
  SetReceiveMode(port_, kReceiveCollect);
  ReadAnswer(reader_, answer);
  // By now the port has noticed that the other end went away.
  EXPECT_FALSE(IsPortAlive(port_));
  // Twenty exchanges with a 300 ms timeout each would take 6 s if every one waited it out.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SimReaderTest, PortInUseElsewhereDoesNotOpen) {
  startBus({Spec("Plenivox 1.1")});
  const int other = ::open(path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  // LOCK_NB makes the lock attempt fail at once rather than wait, so the test cannot hang. A zero
  // result means the lock is held when the open is tried.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  // The open respects the exclusive lock and refuses the port.
  EXPECT_EQ(OpenReaderPort(path(), 0, PortSettings{9600, 0}), nullptr);
  ::close(other);
  // With the other descriptor closed the lock is gone, and the same open succeeds.
  port_ = OpenReaderPort(path(), 0, PortSettings{9600, 0});
  EXPECT_NE(port_, nullptr);
}

TEST_F(SimReaderTest, ConfigureReaderWritesRegistersThatTakeEffectAfterReset) {
  startBus({Spec("Plenivox 1.1")});
  openManual(9600, false);
  // Asks for 115200, binary framing and station 5. The reopen below shows these take effect once
  // the reader has reset.
  ConfigureReader(reader_, ReaderSetup{115200, 1, 5});
  usleep(350000);  // the pause the program makes after a reset before closing the line
  // The reader and the port are released before reopening, so the new open starts from a closed
  // line.
  ReleaseReader(reader_);
  reader_ = nullptr;
  ClosePort(port_);
  // Opened directly at the new settings; the station list showing only 5 confirms the station
  // register was written.
  port_ = OpenReaderPort(path(), 0, PortSettings{115200, 1});
  ASSERT_NE(port_, nullptr);
  EXPECT_EQ(ScanStationIds(port_), std::vector<std::uint8_t>{5});
  reader_ = IdentifyReader(port_, 5, 0);
  EXPECT_EQ(GetFirmwareVersion(reader_), "Plenivox 1.1");
}

}  // namespace
}  // namespace tw::testing
