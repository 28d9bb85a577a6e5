// Register writes go to the EEPROM and take effect at the next reset.
#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Per family: the register write command, the station and protocol register addresses, and the
// protocol value to write.
struct Layout {
  const char* version;
  const char* writeRegister;
  std::uint8_t stationRegister;
  std::uint8_t protocolRegister;
  std::uint8_t protocolValue;  // factory value with the binary bit set
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.version; }

class NewStationAfterReset : public ::testing::TestWithParam<Layout> {};

// Two uppercase hex digits of the low byte; hex2(42) gives "2A".
std::string hex2(int v) {
  static constexpr char d[] = "0123456789ABCDEF";
  return {d[(v >> 4) & 0xF], d[v & 0xF]};
}

// Writes station 2Ah and binary framing in text, checks that the reader still answers as station
// 01 in text, then restarts it.
TEST_P(NewStationAfterReset, AsciiReaderComesBackInBinaryAtItsNewStation) {
  const auto& p = GetParam();
  SimLine line(oneReader(readerSpec(p.version)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  const std::string write = p.writeRegister;
  EXPECT_EQ(c.ask(write + hex2(p.stationRegister) + "2A"), "2A");
  EXPECT_EQ(c.ask(write + hex2(p.protocolRegister) + hex2(p.protocolValue)), hex2(p.protocolValue));
  // Still the old settings until the reader restarts.
  EXPECT_EQ(c.ask("g"), "01");
  // The new station is already in the EEPROM even though the running reader still uses 01.
  EXPECT_EQ(line.sim.reader(0).eeprom(p.stationRegister), 0x2A);

  c.write("x");  // restarts in binary framing: no text banner
  EXPECT_TRUE(c.readQuiet().empty());
  // After the restart the old station 01 gets no answer, the new station 2Ah does, and so does
  // station FFh.
  c.write(binaryCommand(0x01, "g"));
  EXPECT_TRUE(c.readQuiet().empty());
  c.write(binaryCommand(0x2A, "g"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x2A}));
  c.write(binaryCommand(0xFF, "g"));
  EXPECT_EQ(c.readFrame(), (Bytes{0x2A}));
}

// Layouts differ in the write command ("wp", "WP", "we") and in whether station and protocol sit
// at 0Ah/0Bh or 04h/05h.
INSTANTIATE_TEST_SUITE_P(Layouts, NewStationAfterReset,
                         ::testing::Values(Layout{"Zwyn 2.0", "wp", 0x0A, 0x0B, 0x43},
                                           Layout{"ISO 0.9v", "WP", 0x0A, 0x0B, 0x03},
                                           Layout{"QVR 1.0", "wp", 0x0A, 0x0B, 0x03},
                                           Layout{"Mifare 0.15d", "we", 0x04, 0x05, 0x43},
                                           Layout{"Mifare 1.0", "we", 0x04, 0x05, 0x03},
                                           Layout{"Mifare 0.14e/f", "we", 0x04, 0x05, 0x03},
                                           Layout{"Plenivox 1.1", "wp", 0x0A, 0x0B, 0x43}));

// The reader starts binary at station 3; writing 04h to 0Ch (115200) leaves it at 9600 until "x".
TEST(RegisterPersistence, BaudRegisterMovesTheReaderToItsNewRate) {
  SimLine line(oneReader(readerSpec("Plenivox 1.0", true, 3)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  c.write(binaryCommand(3, "wp", {0x0C, 0x04}));  // 115200
  EXPECT_EQ(c.readFrame(), (Bytes{0x04}));
  c.write(binaryCommand(3, "v"));
  EXPECT_EQ(c.readFrame(), textBytes("Plenivox 1.0"));
  c.write(binaryCommand(3, "x"));
  // After the restart nothing answers at 9600 until the client moves to 115200 as well.
  EXPECT_TRUE(c.readQuiet().empty());
  c.write(binaryCommand(3, "v"));
  EXPECT_TRUE(c.readQuiet().empty());
  ASSERT_TRUE(c.setBaud(115200));
  c.write(binaryCommand(3, "v"));
  EXPECT_EQ(c.readFrame(), textBytes("Plenivox 1.0"));
}

// An immediate "og" setting lives only in the running copy, so "rp10" reads 00 from the EEPROM and
// the reset drops it.
TEST(RegisterPersistence, ImmediateSettingIsLostAtReset) {
  SimLine line(oneReader(readerSpec("Zwyn 2.3")));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  auto& reader = line.sim.reader(0);
  EXPECT_EQ(c.ask("og0120"), "20");  // id 1: TMR low at 10h
  EXPECT_EQ(reader.runningRegister(0x10), 0x20);
  EXPECT_EQ(c.ask("rp10"), "00");
  EXPECT_EQ(c.ask("x"), "Zwyn 2.3");
  EXPECT_EQ(reader.runningRegister(0x10), 0x00);
}

// 02h at 13h silences the text banner after "x"; writing 00h brings it back.
TEST(RegisterPersistence, StartupMessageCanBeSwitchedOff) {
  SimLine line(oneReader(readerSpec("Plenivox 1.1")));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  EXPECT_EQ(c.ask("wp1302"), "02");
  c.write("x");
  EXPECT_TRUE(c.readQuiet().empty());
  EXPECT_EQ(c.ask("v"), "Plenivox 1.1");
  EXPECT_EQ(c.ask("wp1300"), "00");
  EXPECT_EQ(c.ask("x"), "Plenivox 1.1");
}

}  // namespace
}  // namespace tw::sim::test
