// Continuous read: card reports keep coming until the host sends ".".
#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test runs twice: parameter false uses ASCII framing and true uses binary framing, as set by
// the instantiation at the end.
class ContinuousRead : public ::testing::TestWithParam<bool> {
 protected:
  // The reader is set to repeat reports every 20 ms only if the line came up; each test then
  // asserts ready() itself.
  ContinuousRead() : line(oneReader(readerSpec("Zwyn 2.2", GetParam()))) {
    if (line.started) line.sim.reader(0).setContinuousInterval(20ms);
  }
  // In binary mode the command code is wrapped by binaryCommand with first argument 1; in ASCII
  // mode it is written as is.
  void send(std::string_view code) {
    if (GetParam()) {
      line.client->write(binaryCommand(1, code));
    } else {
      line.client->write(code);
    }
  }
  // The next answer, as text.
  std::optional<std::string> next() {
    // ASCII answers arrive as lines. Binary answers arrive as frames whose bytes are taken as
    // text, so a UID comes back as raw bytes, not hex.
    if (!GetParam()) return line.client->readLine();
    auto frame = line.client->readFrame();
    if (!frame) return std::nullopt;
    return std::string(frame->begin(), frame->end());
  }
  SimLine line;
};

TEST_P(ContinuousRead, ReportsTheCardUntilADotArrives) {
  ASSERT_TRUE(line.ready());
  const Bytes uid{0x04, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  line.sim.reader(0).placeCard(Card::classic(uid, Card::factoryKey()));
  // For example, ASCII expects "04112233445566", while binary expects the seven raw bytes 04 11 22
  // 33 44 55 66.
  const std::string report = GetParam() ? std::string(uid.begin(), uid.end()) : "04112233445566";

  send("c");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), report) << "report " << i;
  EXPECT_TRUE(line.sim.reader(0).continuousRead());
  send(".");
  // Reports already on their way may come first; then "?" and silence.
  std::optional<std::string> answer;
  // Up to 20 reports already queued are skipped, and the first answer that differs must be "?".
  for (int i = 0; i < 20; ++i) {
    answer = next();
    if (answer != report) break;
  }
  EXPECT_EQ(answer, "?");
  // 200 ms of silence shows that no further report follows the stop.
  EXPECT_TRUE(line.client->readQuiet(200ms).empty());
  EXPECT_FALSE(line.sim.reader(0).continuousRead());
}

TEST_P(ContinuousRead, CardEnteringTheFieldIsReported) {
  ASSERT_TRUE(line.ready());
  send("c");
  // With no card in the field, continuous mode stays silent.
  EXPECT_TRUE(line.client->readQuiet(150ms).empty());
  line.sim.reader(0).placeCard(Card::classic({0xCA, 0xFE, 0xBA, 0xBE}, Card::factoryKey()));
  EXPECT_EQ(next(), GetParam() ? std::string("\xCA\xFE\xBA\xBE") : std::string("CAFEBABE"));
  line.sim.reader(0).removeCard();
  send("v");  // any command ends the mode
  std::optional<std::string> answer;
  for (int i = 0; i < 20; ++i) {
    answer = next();
    if (answer != (GetParam() ? std::string("\xCA\xFE\xBA\xBE") : std::string("CAFEBABE"))) break;
  }
  // The first answer that is not a report is the reply to "v", which is the reader's version
  // string.
  EXPECT_EQ(answer, "Zwyn 2.2");
}

INSTANTIATE_TEST_SUITE_P(Framings, ContinuousRead, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
}  // namespace tw::sim::test
