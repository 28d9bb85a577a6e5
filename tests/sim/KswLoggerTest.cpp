// The simulated KSW temperature logger: its requests through "transfer data" in both framings
// and on both kinds of firmware, logging on the clock the test moves, the preload file and the
// "ksw advance" control line.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "sim/CardTypes.h"
#include "sim/ReaderModel.h"
#include "sim/src/cards/KswCard.h"

namespace tw::sim {
namespace {

std::string hexOf(std::span<const std::uint8_t> b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (auto v : b) {
    s.push_back(kDigits[v >> 4]);
    s.push_back(kDigits[v & 0x0F]);
  }
  return s;
}

std::vector<std::uint8_t> bytesOf(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// A reader with a logger in its field, asked in one framing; answers as hex or a marker.
class Logger {
 public:
  Logger(const char* version, bool binary, std::string_view card = "ksw") : binary_(binary) {
    ReaderSpec spec;
    spec.version = version;
    model_ = std::make_unique<ReaderModel>(spec);
    const auto parsed = parseCardSpec(card);
    EXPECT_TRUE(parsed.valid) << parsed.error;
    if (parsed.card) model_->placeCard(*parsed.card);
  }
  std::string ask(std::string_view code, std::string_view hex) {
    std::vector<std::uint8_t> command(code.begin(), code.end());
    if (binary_) {
      const auto data = bytesOf(hex);
      command.insert(command.end(), data.begin(), data.end());
    } else {
      command.insert(command.end(), hex.begin(), hex.end());
    }
    const auto reply = model_->executeUnsplit(command, binary_);
    if (!reply) return "<silent>";
    if (!binary_ || (reply->status & 0x04) != 0) return std::string(reply->data.begin(), reply->data.end());
    return hexOf(reply->data);
  }
  std::string transfer(std::string_view hex) { return ask("t", hex); }
  ReaderModel& model() { return *model_; }

 private:
  bool binary_;
  std::unique_ptr<ReaderModel> model_;
};

std::string word(std::uint16_t v) { return hexOf(std::vector<std::uint8_t>{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)}); }

// Start parameters: peak flag, 00h, period code, raw low, raw high (low bytes first).
std::string startRequest(char answerByte, bool peak, std::uint16_t periodCode, std::uint16_t low, std::uint16_t high) {
  return std::string("0A") + (answerByte == 'o' ? "0F" : "01") + "13A1" + (peak ? "01" : "00") + "00" +
         word(periodCode) + word(low) + word(high);
}

TEST(KswLogger, RequestsOfBothFirmwareKindsInBothFramings) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ascii");
    Logger other("Plenivox 1.1", binary);
    // The requests carry the select flag: the reader's select comes first.
    EXPECT_EQ(other.transfer("020F13A2"), "N");
    EXPECT_EQ(other.ask("s", ""), "E05A100012345678");
    EXPECT_EQ(other.transfer("020F132B"), "000C" "78563412" "00105AE0" "4F" "03" "00");
    EXPECT_EQ(other.transfer("030F132043"), "00" + word(KswCard::kC1) + word(KswCard::kC2));
    EXPECT_EQ(other.transfer("020F13A2").substr(0, 18), "000000" + word(KswCard::rawOf(20)) +
                                                            word(KswCard::rawOf(30)) + "3B00");
    EXPECT_EQ(other.transfer("070A13214801020304"), "00");
    EXPECT_EQ(other.transfer("070F13214801020304"), "00");
    EXPECT_EQ(other.transfer("030F132048"), "0001020304");
    EXPECT_EQ(other.transfer("070F13214301020304"), "0112");  // calibration is read-only
    EXPECT_EQ(other.transfer("030F132050"), "0110");
    EXPECT_EQ(other.transfer("020F13A0"), "00");

    // "ISO 0.9v" passes on as many answer bytes as the request's answer byte asks for.
    Logger iso("ISO 0.9v", binary);
    EXPECT_EQ(iso.ask("s", ""), "E05A100012345678");
    EXPECT_EQ(iso.transfer("020B13A2").size(), 22u);
    EXPECT_EQ(iso.transfer("020113A2"), "00");  // only the status byte
    EXPECT_EQ(iso.transfer("0305132043"), "00" + word(KswCard::kC1) + word(KswCard::kC2));
    EXPECT_EQ(iso.transfer("0302132043"), "00D0");
    EXPECT_EQ(iso.transfer("020F132B").substr(24, 2), "00");
    EXPECT_EQ(iso.transfer("0701132148AABBCCDD"), "00");
    EXPECT_EQ(iso.transfer("020113A0"), "00");

    // Firmware without ISO 15693 does not reach it.
    Logger zwyn("Zwyn 2.2", binary);
    EXPECT_EQ(zwyn.transfer("020F13A2"), "N");
  }
}

// The logger takes a sample each period from its curve and keeps those outside the limits,
// numbered by the sample.
TEST(KswLogger, LogsTheSamplesOutsideTheLimitsAsTheClockMoves) {
  Logger l("Plenivox 1.1", true);
  l.ask("s", "");
  const std::uint16_t low = KswCard::rawOf(19.0);
  const std::uint16_t high = KswCard::rawOf(23.0);
  const std::uint16_t periodCode = 299;  // five minutes
  ASSERT_EQ(l.transfer(startRequest('o', false, periodCode, low, high)), "00");
  ASSERT_TRUE(l.model().advanceCardClock(6 * 3600));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
  for (std::uint32_t n = 0; n * 300 <= 6 * 3600 && expected.size() < KswCard::kValueBlocks; ++n) {
    const std::uint16_t raw = KswCard::rawOf(KswCard::temperatureAt(n * 300));
    if (raw < low || raw > high) expected.emplace_back(n, raw);
  }
  ASSERT_GT(expected.size(), 5u);
  const std::string status = l.transfer("020F13A2");
  EXPECT_EQ(bytesOf(status)[2], expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char request[16];
    std::snprintf(request, sizeof request, "030F1320%02X", static_cast<unsigned>(i));
    EXPECT_EQ(l.transfer(request), "00" + word(expected[i].first) + word(expected[i].second)) << i;
  }
  // Stopped, the clock moves but nothing more is logged.
  EXPECT_EQ(l.transfer("020F13A0"), "00");
  l.model().advanceCardClock(3600);
  EXPECT_EQ(l.transfer("020F13A2").substr(0, 6), status.substr(0, 6));
}

TEST(KswLogger, PeakLoggingKeepsTheExtremeOfEachExcursion) {
  Logger l("Plenivox 1.1", false);
  l.ask("s", "");
  const std::uint16_t low = KswCard::rawOf(17.0);
  const std::uint16_t high = KswCard::rawOf(25.0);
  ASSERT_EQ(l.transfer(startRequest('o', true, 59, low, high)), "00");
  l.model().advanceCardClock(86400);
  // Expected: per excursion beyond a limit, its most extreme sample.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> expected;
  int side = 0;
  for (std::uint32_t n = 0; n * 60 <= 86400; ++n) {
    const std::uint16_t raw = KswCard::rawOf(KswCard::temperatureAt(n * 60));
    const int now = raw > high ? 1 : raw < low ? 2 : 0;
    if (now != 0 && now == side) {
      if ((now == 1 && raw > expected.back().second) || (now == 2 && raw < expected.back().second)) {
        expected.back() = {static_cast<std::uint16_t>(n), raw};
      }
    } else if (now != 0 && expected.size() < KswCard::kValueBlocks) {
      expected.emplace_back(n, raw);
    }
    side = now;
  }
  ASSERT_GE(expected.size(), 4u);
  ASSERT_LT(expected.size(), 30u);  // far fewer than every sample outside
  EXPECT_EQ(bytesOf(l.transfer("020F13A2"))[2], expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char request[16];
    std::snprintf(request, sizeof request, "030F1320%02X", static_cast<unsigned>(i));
    EXPECT_EQ(l.transfer(request), "00" + word(expected[i].first) + word(expected[i].second)) << i;
  }
}

TEST(KswLogger, MemoryFullStopsStoringAndAHugeAdvanceEnds) {
  Logger l("Plenivox 1.1", true);
  l.ask("s", "");
  // Limits no temperature lies within: every sample is kept.
  ASSERT_EQ(l.transfer(startRequest('o', false, 0, 0xFFFF, 0xFFFF)), "00");
  l.model().advanceCardClock(0xFFFFFFFF);
  EXPECT_EQ(bytesOf(l.transfer("020F13A2"))[2], KswCard::kValueBlocks);
  EXPECT_EQ(l.transfer("030F13203F").substr(2, 4), word(0x3F));
  l.model().advanceCardClock(10);  // the clock is at its end: no wrap
  EXPECT_EQ(bytesOf(l.transfer("020F13A2"))[2], KswCard::kValueBlocks);
  EXPECT_EQ(l.transfer("060F13A100003B00"), "0102");  // start parameters short
}

TEST(KswLogger, PreloadFileGivesAStoppedLoggerWithItsValues) {
  const std::string folder = ::testing::TempDir() + "ksw_preload";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/values.txt";
  std::ofstream(file) << "# a day\nperiod 1350\nstart 1767225600\n21.5\n-5\r\n\n10.0\n";
  Logger l("Plenivox 1.1", false, "ksw:" + file);
  l.ask("s", "");
  EXPECT_EQ(l.transfer("020F13A2").substr(0, 6), "000003");
  EXPECT_EQ(l.transfer("020F13A2").substr(14, 4), word(1349));
  EXPECT_EQ(l.transfer("030F132048"), "00" "6955B900");
  EXPECT_EQ(l.transfer("030F132000"), "00" "0000" + word(KswCard::rawOf(21.5)));
  EXPECT_EQ(l.transfer("030F132001"), "00" "0100" + word(KswCard::kC1));
  EXPECT_EQ(l.transfer("030F132002"), "00" "0200" + word(KswCard::kC2));

  const std::string fifo = folder + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string text;  // file contents, or a path when `path`
    bool path;
    const char* message;
  } bad[] = {
      {"21.5\nwarm\n", false, "line 2: a temperature"},
      {"period 0\n", false, "line 1: the period is 1 to 65536"},
      {"period 1.5\n", false, "whole number"},
      {"start -1\n", false, "the start is 0"},
      {"100000\n", false, "outside the logger's range"},
      {folder, true, "not a regular file"},
      {fifo, true, "not a regular file"},
      {folder + "/missing", true, "No such file"},
  };
  for (const auto& c : bad) {
    std::string path = c.text;
    if (!c.path) {
      path = folder + "/bad.txt";
      std::ofstream(path, std::ios::trunc) << c.text;
    }
    const auto spec = parseCardSpec("ksw:" + path);
    EXPECT_FALSE(spec.valid) << c.text;
    EXPECT_NE(spec.error.find(c.message), std::string::npos) << spec.error;
  }
  std::string many;
  for (int i = 0; i < 65; ++i) many += "20\n";
  std::ofstream(folder + "/many.txt") << many;
  EXPECT_NE(parseCardSpec("ksw:" + folder + "/many.txt").error.find("64 values at most"), std::string::npos);
}

}  // namespace
}  // namespace tw::sim
