// ASCII framing on the line: raw terminal, command boundaries, odd input.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

TEST(AsciiLine, TerminalIsRawBeforeTheClientTouchesIt) {
  PtySimulator sim(oneReader(readerSpec("Plenivox 1.1")));
  ASSERT_TRUE(sim.start());
  // A client that opens the port and changes nothing must not get its own bytes back.
  const int fd = ::open(sim.slavePath().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  termios tio{};
  ASSERT_EQ(tcgetattr(fd, &tio), 0);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(cfgetospeed(&tio), B9600);  // the reader's own rate
  ASSERT_EQ(::write(fd, "v", 1), 1);
  ::close(fd);  // the reader keeps serving without a client
  PtyClient client(sim.slavePath());
  ASSERT_TRUE(client.isOpen());
  const auto leftover = client.readQuiet(200ms);
  EXPECT_EQ(std::string(leftover.begin(), leftover.end()), "Plenivox 1.1\r\n");
}

TEST(AsciiLine, CommandsInOneWriteAreAnsweredInOrder) {
  SimLine line(oneReader(readerSpec("Zwyn 2.2")));
  ASSERT_TRUE(line.ready());
  line.client->write("vgrp0Apr");
  EXPECT_EQ(line.client->readQuietText(), "Zwyn 2.2\r\n01\r\n01\r\n00\r\n");
}

TEST(AsciiLine, VariableLengthCommandEndsWhenTheLineGoesQuiet) {
  SimLine line(oneReader(readerSpec("Zwyn 2.2")));
  ASSERT_TRUE(line.ready());
  line.sim.reader(0).placeCard(Card::classic({0xA1, 0xB2, 0xC3, 0xD4}, Card::factoryKey()));
  EXPECT_EQ(line.client->ask("s"), "A1B2C3D4");
  EXPECT_EQ(line.client->ask("l02AA5D2E91C7A03F"), "L");
  EXPECT_EQ(line.client->ask("l02AA\r"), "L");
  EXPECT_EQ(line.client->ask("rb08"), "00000000000000000000000000000000");
}

TEST(AsciiLine, UnknownTextAndBinaryFramesGetAQuestionMark) {
  SimLine line(oneReader(readerSpec("Plenivox 1.0")));
  ASSERT_TRUE(line.ready());
  EXPECT_EQ(line.client->ask("hello"), "?");
  EXPECT_EQ(line.client->ask("rp0"), "?");  // data cut short
  // A binary probe reaches an ASCII reader as one run of unknown text.
  line.client->write(std::vector<std::uint8_t>{0x02, 0xFF, 0x01, 'g', 0x99, 0x03});
  EXPECT_EQ(line.client->readQuietText(), "?\r\n");
}

TEST(AsciiLine, OldLowFrequencyFirmwareEndsLinesTheOtherWayRound) {
  SimLine line(oneReader(readerSpec("KORVATIN 0.12b")));
  ASSERT_TRUE(line.ready());
  line.client->write("v");
  EXPECT_EQ(line.client->readQuietText(), "KORVATIN 0.12b\n\r");
  line.client->write("g");
  EXPECT_EQ(line.client->readQuietText(), "?\n\r");
}

TEST(AsciiLine, TwoAsciiReadersOnOneLineCollide) {
  BusOptions options;
  options.readers = {readerSpec("Zwyn 2.0", false, 1), readerSpec("Zwyn 2.0", false, 2)};
  SimLine line(options);
  ASSERT_TRUE(line.ready());
  // Both answer at once; where "01" and "02" differ the low bits win.
  line.client->write("g");
  EXPECT_EQ(line.client->readQuietText(), "00\r\n");
}

}  // namespace
}  // namespace tw::sim::test
