// Ordinary reader firmware switching into its bootloader ("%" with 02h and the PIN), and back
// to the firmware after a complete upload.
#include "tests/bootloader/BootloaderFixture.h"

namespace tw::testing {
namespace {

constexpr std::array<std::uint8_t, 4> kPin{0x5C, 0x3E, 0x91, 0xA7};

class ActivationTest : public BootloaderTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool binary() const { return GetParam(); }

  // Command data as the firmware page builds it: hex text in ASCII framing, counted bytes in
  // binary framing.
  DataBuffer dataOf(std::vector<std::uint8_t> bytes) const {
    return binary() ? CountedData(bytes) : TextData(ToHex(bytes));
  }
  std::string textOf(const DataBuffer& answer) const {
    if (!binary()) return std::string(TextOf(answer));
    const auto bytes = CountedOf(answer);
    return {bytes.begin(), bytes.end()};
  }
  std::string send(std::vector<std::uint8_t> data) {
    DataBuffer answer{};
    return textOf(TransceiveTimeout(reader_, "%", dataOf(std::move(data)), answer, 100));
  }
  std::vector<std::uint8_t> eeprom() {
    std::vector<std::uint8_t> cells;
    for (std::size_t a = 0; a < model().eepromSize(); ++a) cells.push_back(*model().eeprom(static_cast<std::uint8_t>(a)));
    return cells;
  }
};

TEST_P(ActivationTest, PinStartsTheBootloaderAndACompleteUploadReturnsToTheFirmware) {
  startSimulator(ReaderOf("Plenivox 1.1", binary(), 57600));
  open(57600, binary());
  const auto eepromBefore = eeprom();

  // The probe: one "?" and nothing after it means the firmware can start its bootloader.
  EXPECT_EQ(send({0xFF}), "?");
  DataBuffer answer{};
  EXPECT_TRUE(IsEmptyData(ReadAnswerTimeout(reader_, answer, 100)));
  EXPECT_EQ(send({0x03}), "Bootloader 1.2");

  std::vector<std::uint8_t> wrongPin{0x02, 0x5C, 0x3E, 0x91, 0xA8};
  EXPECT_EQ(send(wrongPin), "X");
  EXPECT_EQ(send({0x02, 0x5C, 0x3E}), "?");
  EXPECT_FALSE(model().inBootloader());

  std::vector<std::uint8_t> activation{0x02};
  activation.insert(activation.end(), kPin.begin(), kPin.end());
  EXPECT_EQ(send(activation), "BL");
  EXPECT_TRUE(model().inBootloader());

  // The bootloader speaks binary framing only.
  SetBinaryProtocol(port_, 1);
  Transceive(reader_, "v", DataBuffer{}, answer);
  const auto version = CountedOf(answer);
  EXPECT_EQ(std::string(version.begin(), version.end()), "Bootloader 1.2");

  const auto plain = Plaintext(kChunk, 11);
  const auto file = FileOf(plain);
  ASSERT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kPassword)));
  ASSERT_EQ(prepare(file, kPassword, 1), 1);
  EXPECT_EQ(SendNextChunk(reader_), kUploadComplete);
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 1, 0x07));

  // The new firmware runs from the EEPROM the old one left, in its own framing.
  EXPECT_FALSE(model().inBootloader());
  SetBinaryProtocol(port_, binary() ? 1 : 0);
  Transceive(reader_, "v", DataBuffer{}, answer);
  EXPECT_EQ(textOf(answer), "Plenivox 1.1");
  EXPECT_EQ(eeprom(), eepromBefore);
}

INSTANTIATE_TEST_SUITE_P(Framings, ActivationTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "binary" : "ascii"; });

// Opened manually (no scan to find the status byte), a reader that puts a status byte in front
// of its answers still gives the bootloader probe its bare "?".
TEST_F(BootloaderTest, ProbeAfterAManualOpenOfAReaderWithStatusBytes) {
  startSimulator(ReaderOf("Plenivox 1.1", true, 57600, true));
  open(57600, true);
  EXPECT_EQ(GetStatusMode(reader_), 2);
  DataBuffer answer{};
  TransceiveTimeout(reader_, "%", CountedData(std::vector<std::uint8_t>{0xFF}), answer, 100);
  ASSERT_EQ(answer[0], 1);
  EXPECT_EQ(answer[1], '?');
}

TEST_F(BootloaderTest, ABootloaderThatHasTakenAChunkStaysThroughRestarts) {
  const auto plain = Plaintext(2 * kChunk, 5);
  const auto file = FileOf(plain);
  startBootloader(file);
  // Nothing uploaded yet: the old firmware is whole and a power cycle starts it.
  model().reset();
  EXPECT_FALSE(model().inBootloader());

  model().enterBootloader();
  ASSERT_EQ(prepare(file), 2);
  ASSERT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  model().reset();
  EXPECT_TRUE(model().inBootloader());

  // A restart command keeps the bootloader but forgets the upload: a second chunk without
  // the first is a broken frame, and the whole upload goes through after a rewind.
  ResetReader(reader_);
  EXPECT_EQ(SendNextChunk(reader_), kUploadFrameError);
  RewindUpload();
  EXPECT_EQ(SendNextChunk(reader_), kUploadChunkAccepted);
  EXPECT_EQ(SendNextChunk(reader_), kUploadComplete);
  EXPECT_EQ(model().uploadedImage(), FramesOf(plain, 2, 0x06));
}

}  // namespace
}  // namespace tw::testing
