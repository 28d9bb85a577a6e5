// The upload protocol against the simulated bootloader on a real pseudo-terminal.
#include <chrono>

#include "readerlib/src/UploadSession.h"
#include "tests/bootloader/BootloaderFixture.h"

namespace tw::testing {
namespace {

using Clock = std::chrono::steady_clock;

struct MarkerCase {
  std::uint8_t modeFlag;
  std::uint8_t marker;
};

class UploadMarkerTest : public BootloaderTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(UploadMarkerTest, TwoChunksReachTheBootloaderAsPlaintextWithTheMarkerFirst) {
  const auto plain = Plaintext(2 * kChunk);
  const auto file = FileOf(plain);
  ASSERT_EQ(file.size(), kCheckBlock + 2 * kChunk);
  startBootloader(file);

  ASSERT_EQ(prepare(file, kPassword, GetParam().modeFlag), 2);
  EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  EXPECT_EQ(SendNextChunk(reader_), kUploadComplete);

  const auto received = model().uploadedImage();
  EXPECT_EQ(received, FramesOf(plain, 2, GetParam().marker));
  // Only the first frame is marked: the second starts with its own plaintext byte.
  ASSERT_EQ(received.size(), 2 * kFrameData);
  EXPECT_EQ(received[kFrameData], plain[kChunk]);
  EXPECT_EQ(model().uploadFramesHeard(), 2U);
  EXPECT_EQ(model().completedUploads(), 1U);
  EXPECT_FALSE(model().inBootloader());
}

INSTANTIATE_TEST_SUITE_P(ModeFlags, UploadMarkerTest,
                         ::testing::Values(MarkerCase{0, 0x06}, MarkerCase{1, 0x07}, MarkerCase{2, 0x06},
                                           MarkerCase{3, 0x07}),
                         [](const auto& info) { return "flag" + std::to_string(info.param.modeFlag); });

TEST_F(BootloaderTest, ImagesTooSmallAreRefusedWithoutSendingAnything) {
  const auto file = FileOf(Plaintext(kChunk));
  startBootloader(file);
  SetDebugTrace(reader_, 1);
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  FirmwareKeyFromPassword(kPassword, key);
  EXPECT_EQ(PrepareUpload(reader_, file.data(), 15, key, 0), 0);
  EXPECT_EQ(PrepareUpload(reader_, file.data(), 0, key, 0), 0);
  EXPECT_EQ(PrepareUpload(reader_, nullptr, file.size(), key, 0), 0);
  EXPECT_EQ(TakeDebugTrace(reader_), "");
  EXPECT_EQ(model().uploadFramesHeard(), 0U);
}

TEST_F(BootloaderTest, WrongPasswordIsRefusedBeforeAnythingIsSent) {
  const auto file = FileOf(Plaintext(2 * kChunk));
  startBootloader(file);
  ASSERT_EQ(prepare(file), 2);  // a good upload first: the wrong one must replace it
  SetDebugTrace(reader_, 1);
  EXPECT_EQ(prepare(file, "Tagwright-44"), kPrepareHeaderMismatch);
  EXPECT_EQ(TakeDebugTrace(reader_), "");
  // Nothing is left prepared, so no chunk goes out under the wrong key or the old one.
  EXPECT_EQ(SendNextChunk(reader_), kUploadEndOfData);
  EXPECT_EQ(model().uploadFramesHeard(), 0U);
}

TEST_F(BootloaderTest, ImageEndingInsideAChunkEndsWithUnexpectedEndOfData) {
  const auto plain = Plaintext(2 * kChunk);
  const auto whole = FileOf(plain);
  // The bootloader expects both chunks; the host's copy of the file is cut short.
  for (const std::size_t cut : {kCheckBlock + kChunk + 4, kCheckBlock + kChunk + 248}) {
    SCOPED_TRACE(cut);
    startBootloader(whole);
    const std::vector<std::uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_EQ(prepare(file), 1);
    EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
    EXPECT_EQ(SendNextChunk(reader_), kUploadEndOfData);
    EXPECT_EQ(SendNextChunk(reader_), kUploadEndOfData);
    EXPECT_EQ(model().uploadFramesHeard(), 1U);
    EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 1, 0x06));
    closeAll();
  }
}

TEST_F(BootloaderTest, RewindStartsAgainFromTheFirstChunkWithTheInitialKey) {
  const auto plain = Plaintext(3 * kChunk, 7);
  const auto file = FileOf(plain);
  startBootloader(file);
  ASSERT_EQ(prepare(file, kPassword, 1), 3);
  ASSERT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  ASSERT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);

  RewindUpload();
  EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 1, 0x07));
  EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  EXPECT_EQ(SendNextChunk(reader_), kUploadComplete);
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 3, 0x07));
  EXPECT_EQ(model().uploadFramesHeard(), 5U);
}

struct VerdictCase {
  const char* answer;
  std::uint8_t result;
  const char* message;
};

TEST_F(BootloaderTest, EachBootloaderAnswerGivesItsResultAndMessage) {
  const VerdictCase cases[] = {
      {"R", kUploadComplete, "Upload complete!"},
      {"W", kUploadChunkAccepted, ""},
      {"E", kUploadUpdateError, "Error during update process!\n\rRetry update process."},
      {"F", kUploadFrameError, "Frame error!"},
      {"X", kUploadWrongFirmwareType, "Firmware type does not match with modul type!"},
      {"?", kUploadUnknownAnswer, "Unknown Error!"},
      {"r", kUploadUnknownAnswer, "Unknown Error!"},
      {"WW", kUploadUnknownAnswer, "Unknown Error!"},
  };
  const auto file = FileOf(Plaintext(2 * kChunk));
  startBootloader(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::string_view answer = c.answer;
    model().answerUploadFrames({answer.begin(), answer.end()}, 1);
    ASSERT_EQ(prepare(file), 2);
    EXPECT_EQ(SendNextChunk(reader_), c.result);
    EXPECT_EQ(UploadResultMessage(c.result), c.message);
  }
}

TEST(UploadMessages, EveryResultHasItsText) {
  EXPECT_EQ(UploadResultMessage(kUploadEndOfData), "Unexpected end of data!");
  EXPECT_EQ(UploadResultMessage(kUploadNoResponse), "Reader does not respond!");
  EXPECT_EQ(UploadResultMessage(kUploadNoBootloader), "Currently no bootloader active!");
  EXPECT_EQ(UploadResultMessage(kUploadNoReader), "Invalid reader handle!");
  for (const int other : {9, 100, 254, -1}) EXPECT_EQ(UploadResultMessage(other), "Unknown Error!");
  EXPECT_EQ(PrepareUploadMessage(kPrepareHeaderMismatch), "Password incorrect or invalid firmware file!");
  EXPECT_EQ(PrepareUploadMessage(kPrepareNoReader), "Invalid reader handle!");
  EXPECT_EQ(PrepareUploadMessage(kPrepareNothingToUpload), "File too small, nothing to update!");
  EXPECT_EQ(PrepareUploadMessage(3), "");
}

TEST(UploadWithoutReader, ReportsTheMissingHandle) {
  const auto file = FileOf(Plaintext(kChunk));
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  FirmwareKeyFromPassword(kPassword, key);
  EXPECT_EQ(PrepareUpload(nullptr, file.data(), file.size(), key, 0), kPrepareNoReader);
  EXPECT_EQ(SendNextChunk(nullptr), kUploadNoReader);
}

// A silent bootloader: the same frame goes out six times in all, then the upload gives up.
// The session waits 100 ms per send instead of 1000 ms to keep the test short.
struct SilenceCase {
  unsigned silentFrames;
  std::uint8_t result;
};

TEST_F(BootloaderTest, UnansweredFramesAreSentSixTimesInAll) {
  const SilenceCase cases[] = {{5, kUploadChunkAccepted}, {6, kUploadNoResponse}};
  const auto plain = Plaintext(2 * kChunk);
  const auto file = FileOf(plain);
  startBootloader(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.silentFrames);
    UploadSession session(100);
    std::array<std::uint8_t, kFirmwareKeySize> key{};
    FirmwareKeyFromPassword(kPassword, key);
    const std::size_t heardBefore = model().uploadFramesHeard();
    model().answerUploadFrames({}, c.silentFrames);
    ASSERT_EQ(session.prepare(reader_, file.data(), file.size(), key, 0), 2);
    const auto start = Clock::now();
    EXPECT_EQ(session.sendNextChunk(reader_), c.result);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(model().uploadFramesHeard() - heardBefore, 6U);
  }
  // The sixth send of the first case was taken, and it was the same first frame.
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 1, 0x06));
}

TEST_F(BootloaderTest, UnpluggedReaderGivesNoResponseWithoutHanging) {
  const auto file = FileOf(Plaintext(kChunk));
  startBootloader(file);
  SetTimeout(port_, 100);
  simulator_->setSilent(true);
  UploadSession session(100);
  std::array<std::uint8_t, kFirmwareKeySize> key{};
  FirmwareKeyFromPassword(kPassword, key);
  ASSERT_EQ(session.prepare(reader_, file.data(), file.size(), key, 0), 1);
  const auto start = Clock::now();
  EXPECT_EQ(session.sendNextChunk(reader_), kUploadNoResponse);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// The reader still runs its ordinary firmware: only the version question goes out in binary
// framing, nothing at all in ASCII framing.
struct FirmwareCase {
  bool binary;
  std::size_t writes;
};

TEST_F(BootloaderTest, OrdinaryFirmwareIsNotSentAnyChunk) {
  const FirmwareCase cases[] = {{true, 1}, {false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.binary);
    startSimulator(ReaderOf("Plenivox 1.1", c.binary, 115200));
    open(115200, c.binary);
    const auto file = FileOf(Plaintext(kChunk));
    ASSERT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kPassword)));
    ASSERT_EQ(prepare(file), 1);
    SetDebugTrace(reader_, 1);
    EXPECT_EQ(SendNextChunk(reader_), kUploadNoBootloader);
    const std::string trace = TakeDebugTrace(reader_);
    std::size_t writes = 0;
    for (auto at = trace.find(">>"); at != std::string::npos; at = trace.find(">>", at + 2)) ++writes;
    EXPECT_EQ(writes, c.writes) << trace;
    EXPECT_EQ(model().uploadFramesHeard(), 0U);
    closeAll();
  }
}

// Opened by a scan, a line whose readers put a status byte before every answer: the
// bootloader keeps doing so, and the verdicts still read right.
TEST_F(BootloaderTest, StatusBytesInFrontOfTheAnswersAreSplitOff) {
  const auto plain = Plaintext(2 * kChunk, 3);
  const auto file = FileOf(plain);
  SetTimeout(nullptr, 100);  // the scan first tries ASCII framing, which the bootloader ignores
  startSimulator(ReaderOf("Zwyn 2.1", true, 9600, true));
  model().enterBootloader();
  ASSERT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kPassword)));
  port_ = OpenReaderPort(simulator_->slavePath(), kScanStationQuery, {});
  ASSERT_NE(port_, nullptr);
  reader_ = IdentifyReader(port_, 1, 0);
  ASSERT_EQ(GetStatusMode(reader_), 2);
  ASSERT_EQ(GetFirmwareVersion(reader_), "Bootloader 1.2");
  ASSERT_EQ(prepare(file), 2);
  EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  EXPECT_EQ(SendNextChunk(reader_), kUploadComplete);
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 2, 0x06));
}

}  // namespace
}  // namespace tw::testing
