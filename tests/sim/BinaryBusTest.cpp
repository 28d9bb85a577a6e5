// Several readers on one line in binary framing: addressing, broadcast, rates, status prefix.
#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Three binary-framed readers at addresses 11h, 22h and 33h on one line; readerSpec's second
// argument selects binary framing and the third sets the address.
class ThreeReaderBus : public ::testing::Test {
 protected:
  static BusOptions options() {
    BusOptions o;
    o.readers = {readerSpec("Zwyn 2.1", true, 0x11), readerSpec("Plenivox 1.1", true, 0x22),
                 readerSpec("Mifare 1.0", true, 0x33)};
    return o;
  }
  // A fresh line with all three readers is built for each test, and every test checks ready()
  // before writing.
  SimLine line{options()};
};

TEST_F(ThreeReaderBus, StationScanHearsEveryReaderOneAfterAnother) {
  // A frame is 02h, address, length, data, check, 03h, where the check is the XOR of address,
  // length and data: FFh ^ 01h ^ 67h = 99h. Answers carry address 00h, so reader 11h's check is
  // 00h ^ 01h ^ 11h = 10h.
  ASSERT_TRUE(line.ready());
  // The station-ID query to all stations, as the host writes it.
  line.client->write(Bytes{0x02, 0xFF, 0x01, 0x67, 0x99, 0x03});
  // Three whole frames back to back, none garbled by another.
  EXPECT_EQ(line.client->readQuiet(), (Bytes{0x02, 0x00, 0x01, 0x11, 0x10, 0x03,  //
                                             0x02, 0x00, 0x01, 0x22, 0x23, 0x03,  //
                                             0x02, 0x00, 0x01, 0x33, 0x32, 0x03}));
}

TEST_F(ThreeReaderBus, OnlyTheAddressedReaderAnswers) {
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  c.write(binaryCommand(0x22, "v"));
  EXPECT_EQ(c.readFrame(), textBytes("Plenivox 1.1"));
  // The other two readers stay silent, so nothing follows the one frame.
  EXPECT_TRUE(c.readQuiet().empty());
  c.write(binaryCommand(0x33, "re", {0x04}));
  EXPECT_EQ(c.readFrame(), (Bytes{0x33}));
  c.write(binaryCommand(0x44, "v"));  // nobody there
  EXPECT_TRUE(c.readQuiet().empty());
}

TEST_F(ThreeReaderBus, BroadcastCommandReachesAll) {
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  c.write(binaryCommand(0xFF, "v"));
  EXPECT_EQ(c.readFrame(), textBytes("Zwyn 2.1"));
  EXPECT_EQ(c.readFrame(), textBytes("Plenivox 1.1"));
  EXPECT_EQ(c.readFrame(), textBytes("Mifare 1.0"));
}

TEST_F(ThreeReaderBus, DamagedFramesAreIgnoredAndTheNextOneCounts) {
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  auto badCheck = binaryCommand(0x11, "v");
  // Byte 4 of a one-byte command is its check byte, so flipping a bit there spoils the check;
  // noEnd replaces the closing 03h.
  badCheck[4] ^= 0x01;
  auto noEnd = binaryCommand(0x11, "v");
  noEnd.back() = 0x00;
  c.write(badCheck);
  c.write(noEnd);
  EXPECT_TRUE(c.readQuiet().empty());
  // Noise before a good frame in the same burst.
  Bytes burst{0x55, 0xAA, 0x03};
  // The noise holds a stray 03h end byte, yet the good frame right after it is still answered.
  const auto good = binaryCommand(0x11, "g");
  burst.insert(burst.end(), good.begin(), good.end());
  c.write(burst);
  EXPECT_EQ(c.readFrame(), (Bytes{0x11}));
  // A false start that stalls is given up, so the next frame is heard.
  c.write(Bytes{0x02, 0x11, 0x09, 'v'});
  // The previous write announces nine data bytes but sends one; once the line has been quiet for a
  // while the partial frame is given up.
  EXPECT_TRUE(c.readQuiet(100ms).empty());
  c.write(good);
  EXPECT_EQ(c.readFrame(), (Bytes{0x11}));
}

// Plain text carries no frame bytes, so binary readers answer none of it.
TEST_F(ThreeReaderBus, AsciiTextToBinaryReadersGetsNoAnswer) {
  ASSERT_TRUE(line.ready());
  line.client->write("v");
  line.client->write(".");
  line.client->write("pr");
  EXPECT_TRUE(line.client->readQuiet(300ms).empty());
}

// One case: the framing, the reader's fixed rate, and the rate the client opens the line at.
struct RateCase {
  bool binary;
  int readerBaud;
  int clientBaud;
};

// Names each case in failure output by framing and both rates.
void PrintTo(const RateCase& r, std::ostream* os) {
  *os << (r.binary ? "binary " : "ascii ") << r.readerBaud << " vs " << r.clientBaud;
}

class BaudMismatch : public ::testing::TestWithParam<RateCase> {};

TEST_P(BaudMismatch, WrongRateIsSilenceRightRateAnswers) {
  const auto& p = GetParam();
  SimLine line(oneReader(readerSpec("Zwyn 2.3", p.binary, 1, p.readerBaud)), p.clientBaud);
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  const auto probe = p.binary ? binaryCommand(0xFF, "g") : textBytes("g");
  c.write(probe);
  // At the wrong rate the probe is not heard as a command; once the client switches to the
  // reader's rate, the same probe gets the reader's address 01h back.
  EXPECT_TRUE(c.readQuiet(300ms).empty());
  ASSERT_TRUE(c.setBaud(p.readerBaud));
  c.write(probe);
  if (p.binary) {
    EXPECT_EQ(c.readFrame(), (Bytes{0x01}));
  } else {
    EXPECT_EQ(c.readLine(), "01");
  }
}

// The cases cover a client faster and one slower than the reader, in both framings.
INSTANTIATE_TEST_SUITE_P(Rates, BaudMismatch,
                         ::testing::Values(RateCase{false, 9600, 115200}, RateCase{true, 9600, 19200},
                                           RateCase{false, 460800, 9600}, RateCase{true, 57600, 460800}));

TEST(StatusPrefix, EveryBinaryAnswerStartsWithItsStatus) {
  // The last argument turns on the status byte in front of each binary answer, here for a reader
  // at address 5.
  SimLine line(oneReader(readerSpec("Plenivox 1.1", true, 5, 9600, true)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  c.write(binaryCommand(0xFF, "g"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x00, 0x05}));  // two bytes: how the host detects the prefix
  c.write(binaryCommand(5, "pr"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x00, 0x00}));
  c.write(binaryCommand(5, "zz"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x05, '?'}));  // failed, reads as text
  c.write(binaryCommand(5, "s"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x05, 'N'}));  // no card
  c.write(binaryCommand(5, "v"));
  auto version = textBytes("Plenivox 1.1");
  // 04h marks a text answer without the failure bit, unlike the 05h answers before it.
  version.insert(version.begin(), 0x04);
  EXPECT_EQ(c.readFrame(), version);
}

}  // namespace
}  // namespace tw::sim::test
