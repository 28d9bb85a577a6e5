// Malformed answers on request, a vanished reader, injected bytes.
#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "g" answer of station 1: 02 00 01 01 00 03.
const Bytes kGoodFrame{0x02, 0x00, 0x01, 0x01, 0x00, 0x03};

// Holds the answer expected to one "g" command while the fault is set, in binary framing and in
// ASCII framing.
struct FaultCase {
  const char* name;
  Fault fault;
  Bytes binaryAnswer;
  std::string asciiAnswer;
};

// Builds the start byte and 258 zero-padded bytes (00, 00, 01, then 255 zeros), then the checksum
// and the end byte: 3 + 256 + 1 + 1 = 261 bytes in all.
Bytes overlongFrame() {
  Bytes frame{0x02, 0x00, 0x00, 0x01};
  frame.resize(3 + 256, 0x00);
  frame.push_back(0x01);  // 00h XOR 01h XOR zeros
  frame.push_back(0x03);
  return frame;
}

// Each binary answer changes kGoodFrame in one way: BadChecksum makes the checksum 01,
// WrongAddress makes the second byte 01, MissingEnd drops 03, Truncated keeps three bytes, and
// NoiseBefore puts stray bytes and a short 02 7E 03 frame before the good one.
std::vector<FaultCase> cases() {
  return {
      {"BadChecksum", Fault::BadChecksum, {0x02, 0x00, 0x01, 0x01, 0x01, 0x03}, "01\r\n"},
      {"WrongAddress", Fault::WrongAddress, {0x02, 0x01, 0x01, 0x01, 0x00, 0x03}, "01\r\n"},
      {"MissingEnd", Fault::MissingEnd, {0x02, 0x00, 0x01, 0x01, 0x00}, "01"},
      {"NoiseBefore", Fault::NoiseBefore, {0xFF, 0x00, 0x55, 0x02, 0x7E, 0x03, 0x02, 0x00, 0x01, 0x01, 0x00, 0x03},
       "\r\n\n\r01\r\n"},
      {"OverlongAnswer", Fault::OverlongAnswer, overlongFrame(), "01" + std::string(598, 'Z') + "\r\n"},
      {"Truncated", Fault::Truncated, {0x02, 0x00, 0x01}, "0"},
  };
}

// Lets gtest print a failing case by its name instead of dumping the byte vectors.
void PrintTo(const FaultCase& f, std::ostream* os) { *os << f.name; }

class AnswerFault : public ::testing::TestWithParam<FaultCase> {};

// The second request checks that a fault set without a count spoils only one answer.
TEST_P(AnswerFault, SpoilsTheNextBinaryAnswerOnly) {
  const auto& p = GetParam();
  SimLine line(oneReader(readerSpec("Zwyn 2.0", true)));
  ASSERT_TRUE(line.ready());
  line.sim.setAnswerFault(p.fault);
  line.client->write(binaryCommand(1, "g"));
  EXPECT_EQ(line.client->readQuiet(), p.binaryAnswer);
  line.client->write(binaryCommand(1, "g"));
  EXPECT_EQ(line.client->readQuiet(), kGoodFrame);
}

// The same fault in ASCII framing: the spoiled text first, then the normal "01\r\n".
TEST_P(AnswerFault, SpoilsTheNextAsciiAnswerOnly) {
  const auto& p = GetParam();
  SimLine line(oneReader(readerSpec("Zwyn 2.0", false)));
  ASSERT_TRUE(line.ready());
  line.sim.setAnswerFault(p.fault);
  line.client->write("g");
  EXPECT_EQ(line.client->readQuietText(), p.asciiAnswer);
  line.client->write("g");
  EXPECT_EQ(line.client->readQuietText(), "01\r\n");
}

// Each case name becomes the test suffix, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Faults, AnswerFault, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST(AnswerFaultCount, LastsForTheGivenNumberOfAnswersAndCanBeCleared) {
  SimLine line(oneReader(readerSpec("Zwyn 2.0", true)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  // A count of 2 spoils exactly two answers; only the address byte at index 1 is checked.
  line.sim.setAnswerFault(Fault::WrongAddress, 2);
  c.write(binaryCommand(1, "g"));
  EXPECT_EQ(c.readQuiet().at(1), 0x01);
  c.write(binaryCommand(1, "g"));
  EXPECT_EQ(c.readQuiet().at(1), 0x01);
  c.write(binaryCommand(1, "g"));
  EXPECT_EQ(c.readQuiet(), kGoodFrame);
  line.sim.setAnswerFault(Fault::WrongAddress, 5);
  // Fault::None clears the remaining count of 5 at once, so the next answer is clean.
  line.sim.setAnswerFault(Fault::None);
  c.write(binaryCommand(1, "g"));
  EXPECT_EQ(c.readQuiet(), kGoodFrame);
}

TEST(VanishedReader, HearsNothingAndAnswersNothingUntilBack) {
  SimLine line(oneReader(readerSpec("Plenivox 1.1")));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  line.sim.setSilent(true);
  c.write("v");
  EXPECT_TRUE(c.readQuiet(300ms).empty());
  // Sent while silent: if this write were processed, EEPROM cell 0x0A would change and the last
  // check would fail.
  c.write("wp0A09");
  EXPECT_TRUE(c.readQuiet(200ms).empty());
  line.sim.setSilent(false);
  EXPECT_EQ(c.ask("v"), "Plenivox 1.1");
  EXPECT_EQ(line.sim.reader(0).eeprom(0x0A), 0x01);  // the write was never heard
}

TEST(InjectedBytes, ReachTheClientAsTheyAre) {
  SimLine line(oneReader(readerSpec("Plenivox 1.1", true)));
  ASSERT_TRUE(line.ready());
  const Bytes stray{0x02, 0x00, 0x02, 0x41, 0x42, 0x01, 0x03, 0x99};
  // Injected bytes skip framing and checking, so even the stray trailing 0x99 arrives unchanged.
  line.sim.injectBytes(stray);
  EXPECT_EQ(line.client->readQuiet(), stray);
}

}  // namespace
}  // namespace tw::sim::test
