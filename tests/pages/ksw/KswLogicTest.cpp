// The KSW page's logic: the logger object's conversions, requests and input rules as tables,
// then a start - advance - read cycle against the simulated logger on a pseudo-terminal in both
// framings and on both kinds of firmware, and the faults: no card, a card pulled between value
// reads, answers of only a status byte, settings that cannot be sent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "pages/ksw/KswDiagramLayout.h"
#include "pages/ksw/KswLogic.h"
#include "session/SettingsWriter.h"
#include "sim/CardTypes.h"
#include "sim/src/cards/KswCard.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/ForwardingConnection.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using testing::SteppedConnection;
using Entries = std::vector<testing::RecordingLogSink::Entry>;
using Request = KswLogger::Request;

// Turns a request buffer into comparable text: in ASCII framing the buffer's text as it is,
// otherwise the counted bytes as hex, so both framings can be checked against the same kind of
// string.
std::string Text(const DataBuffer& data, bool ascii) {
  return ascii ? std::string(TextOf(data)) : ToHex(CountedOf(data));
}

// ---- tables ------------------------------------------------------------------------------------

TEST(KswLoggerObject, PeriodRangeAndConversions) {
  testing::FakeConnection connection;
  KswLogger logger(connection);
  // The table's period expectations: 2 gives code 1 and reads back as 2, -3 gives code 2, and 0
  // gives code -1.
  logger.SetPeriod(2);
  EXPECT_EQ(logger.PeriodCode(), 1);
  EXPECT_EQ(logger.Period(), 2);
  logger.SetPeriod(-3);
  EXPECT_EQ(logger.PeriodCode(), 2);
  logger.SetPeriod(0);
  EXPECT_EQ(logger.PeriodCode(), -1);

  // Codes 1 and 2 select base 35 and span 35; codes 0, 3 and 255 all give base -5 and span 15.
  const struct {
    int code;
    double base;
    double span;
  } ranges[] = {{0, -5.0, 15.0}, {1, 35.0, 35.0}, {2, 35.0, 35.0}, {3, -5.0, 15.0}, {255, -5.0, 15.0}};
  for (const auto& r : ranges) {
    logger.SetRange(r.code);
    EXPECT_EQ(logger.RangeBase(), r.base) << r.code;
    EXPECT_EQ(logger.RangeSpan(), r.span) << r.code;
  }

  // Every row fits raw = c1 + (celsius − base)·(c2 − c1)/span, rounded to the nearest whole
  // number. For 20 °C on -5/15 with 2000/2600 that is 2000 + 25·600/15 = 3000. For 9999 °C the
  // same gives 402160, the figure the refused-settings rows quote.
  const struct {
    double celsius;
    double base;
    double span;
    int c1;
    int c2;
    long raw;
  } conversions[] = {
      {20.0, -5.0, 15.0, 2000, 2600, 3000},
      {-5.0, -5.0, 15.0, 2000, 2600, 2000},
      {10.0, -5.0, 15.0, 2000, 2600, 2600},
      {20.01, -5.0, 15.0, 2000, 2600, 3000},   // 3000.4 rounds down
      {20.02, -5.0, 15.0, 2000, 2600, 3001},   // 3000.8 rounds up
      {70.0, 35.0, 35.0, 1000, 1700, 1700},    // range code 1
      {-60.0, -5.0, 15.0, 2000, 2600, -200},   // below the sensor: negative
      {20.0, -5.0, 15.0, 2600, 2000, 1600},    // falling calibration
  };
  for (const auto& c : conversions) {
    EXPECT_EQ(KswLogger::RawFromTemperature(c.celsius, c.base, c.span, c.c1, c.c2), c.raw) << c.celsius;
    // Converting back must land within 0.05 °C, since rounding loses at most half a raw step. With
    // 600 raw units over 15 °C that is 0.0125 °C.
    const auto back = KswLogger::TemperatureFromRaw(static_cast<double>(c.raw), c.base, c.span, c.c1, c.c2);
    ASSERT_TRUE(back.has_value());
    EXPECT_NEAR(*back, c.celsius, 0.05) << c.celsius;
  }
  // Equal calibration points leave no slope, so both directions return an empty result instead of
  // a number.
  EXPECT_FALSE(KswLogger::RawFromTemperature(20.0, -5.0, 15.0, 2000, 2000));
  EXPECT_FALSE(KswLogger::TemperatureFromRaw(2000, -5.0, 15.0, 2000, 2000));
}

TEST(KswLoggerObject, RequestsInEveryFramingAndFirmware) {
  const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t> time{0x48, 0x69, 0x55, 0xB9, 0x00};
  // Each request begins with a length byte equal to its parameter count plus two: 02 with no
  // parameters, 03 with one block number, 07 with five time bytes and 0A with eight start bytes.
  // The second byte depends on firmware and request, as the columns show, and the parameters
  // follow the four header bytes unchanged.
  const struct {
    Request request;
    std::vector<std::uint8_t> parameters;
    const char* other;  // ASCII for other firmware; binary is the same bytes counted
    const char* iso09;
    const char* otherBinary;
  } rows[] = {
      {Request::kStop, none, "020F13A0", "020113A0", "04020F13A0"},
      {Request::kStart, {1, 0, 1, 0, 0xB8, 0x0B, 0x98, 0x0B}, "0A0F13A101000100B80B980B", "0A0113A101000100B80B980B",
       "0C0A0F13A101000100B80B980B"},
      {Request::kStatus, none, "020F13A2", "020B13A2", "04020F13A2"},
      {Request::kSystemInformation, none, "020F132B", "020F132B", "04020F132B"},
      {Request::kReadBlock, {0x43}, "030F132043", "0305132043", "05030F132043"},
      {Request::kReadBlock, {0x0A}, "030F13200A", "030513200A", "05030F13200A"},
      {Request::kWriteStartTime, time, "070A1321486955B900", "07011321486955B900", "09070F1321486955B900"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.other);
    EXPECT_EQ(Text(KswLogger::RequestData(r.request, true, false, r.parameters), true), r.other);
    EXPECT_EQ(Text(KswLogger::RequestData(r.request, true, true, r.parameters), true), r.iso09);
    const DataBuffer binary = KswLogger::RequestData(r.request, false, false, r.parameters);
    // The binary form adds a leading count of the bytes after it, so only binary[0] + 1 bytes are
    // compared. Anything past that count in the buffer is ignored.
    EXPECT_EQ(ToHex(std::span<const std::uint8_t>(binary.data(), binary[0] + 1u)), r.otherBinary);
  }
}

TEST(KswPageInput, TypingAndLeavingTheFields) {
  // The rows show three filters. Low keeps digits, '-' and '.' and drops the rest, including '+'.
  // High puts a '0' in place of each other character. Period keeps only digits. The degree sign
  // arrives as one Latin-1 byte, so "\xB0" "C" is two characters and becomes "00" in the high
  // field.
  const struct {
    const char* typed;
    const char* low;
    const char* high;
    const char* period;
  } typing[] = {
      {"2a.5", "2.5", "20.5", "25"},
      {"-1.5", "-1.5", "-1.5", "15"},
      {"1 2", "12", "102", "12"},
      {"+3", "3", "03", "3"},
      {"\xB0" "C", "", "00", ""},  // Latin-1, as the field hands its text over
  };
  for (const auto& t : typing) {
    EXPECT_EQ(KswLogic::FilterLowTyped(t.typed), t.low) << t.typed;
    EXPECT_EQ(KswLogic::FilterHighTyped(t.typed), t.high) << t.typed;
    EXPECT_EQ(KswLogic::FilterPeriodTyped(t.typed), t.period) << t.typed;
  }

  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  KswLogic page(context);
  EXPECT_EQ(page.Field("LowTemp"), "20.0");
  EXPECT_EQ(page.Field("HighTemp"), "30.0");
  EXPECT_EQ(page.Field("Periode"), "2");
  EXPECT_EQ(page.Field("Peak"), "0");
  // Leaving a temperature field rewrites it with one decimal, rounding 25.75 to 25.8. Only a
  // leading number counts, so "1-2" becomes 1.0 and a lone "-" becomes 0.0. The period field is
  // left as typed, keeping "05".
  const struct {
    const char* key;
    const char* text;
    const char* left;
  } leaving[] = {
      {"LowTemp", "20", "20.0"}, {"LowTemp", "-3", "-3.0"}, {"HighTemp", "25.75", "25.8"},
      {"HighTemp", "30.0", "30.0"}, {"LowTemp", "-", "0.0"}, {"LowTemp", "1-2", "1.0"},
      {"Periode", "05", "05"},
  };
  for (const auto& l : leaving) {
    page.SetField(l.key, l.text);
    page.LeaveField(l.key);
    EXPECT_EQ(page.Field(l.key), l.left) << l.key << " " << l.text;
  }

  // The settings section: its keys in their order.
  page.SetDefaults();
  page.SetField("Peak", "1");
  SettingsWriter writer;
  page.StoreSection(writer);
  EXPECT_EQ(writer.Content(), "LowTemp = 20.0\r\nHighTemp = 30.0\r\nPeriode = 2\r\nPeak = 1\r\n");
}

TEST(KswPageInput, ValueLinesUseTheLocalDateAndTime) {
  const char* before = std::getenv("TZ");
  // The value is copied before setenv runs, because getenv's pointer may no longer be valid once
  // the environment changes. It is restored at the end so later tests see the TZ they started
  // with.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(KswTimeText(0), "01.01.1970;00:00:00");
  // 3661 seconds is 1 h 1 min 1 s, so the UTC text ends in 01:01:01.
  EXPECT_EQ(KswTimeText(1767225600 + 3661), "01.01.2026;01:01:01");
  ::setenv("TZ", "CET-1", 1);
  ::tzset();
  EXPECT_EQ(KswTimeText(1767225600), "01.01.2026;01:00:00");
  if (before != nullptr) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// ---- against the simulated logger --------------------------------------------------------------

constexpr std::int64_t kStartTime = 1767225600;  // 01.01.2026 00:00:00 UTC

// One parameter of the simulator suite: the firmware version the simulator reports and the framing
// the reader uses. PrintTo gives each instance a readable name in failure output.
struct Firmware {
  const char* version;
  Framing framing;
};

void PrintTo(const Firmware& f, std::ostream* os) {
  *os << f.version << (f.framing == Framing::kAscii ? " ascii" : " binary");
}

class KswOnSimulator : public PageOnSimulator, public ::testing::WithParamInterface<Firmware> {
 protected:
  // The logger's clock is pinned to kStartTime, so the start time written to the card is known in
  // advance. UpdateForReader runs last, after the card is in place.
  void OpenWithLogger() {
    Open(GetParam().version, GetParam().framing);
    model().placeCard(*sim::parseCardSpec("ksw").card);
    page_.Logger().SetClock([] { return kStartTime; });
    page_.UpdateForReader();
  }

  Entries Log() const { return context_.log.entries; }

  // The requests the page handed over, as text or hex.
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const auto& call : connection_.calls) {
      // Only "transfer data" calls carry requests. ASCII requests are their bytes as text, and
      // binary ones are hex, matching the strings in the request table.
      if (call.name != "transfer data") continue;
      requests.push_back(GetParam().framing == Framing::kAscii ? std::string(call.data.begin(), call.data.end())
                                                               : ToHex(call.data));
    }
    return requests;
  }

  // context_ lives in the base class, which is constructed first, so the page can take it here.
  KswLogic page_{context_};
  testing::FixedAnswers answers_{false};
};

// Starts a logger, lets six hours pass on its clock, reads every value back and compares each
// with the logger's own curve; the page shows the card's settings afterwards.
TEST_P(KswOnSimulator, StartAdvanceReadGivesEveryLoggedValue) {
  OpenWithLogger();
  ASSERT_TRUE(page_.IsEnabled("start")) << page_.DisabledReason("start");
  page_.SetField("LowTemp", "19.0");
  page_.SetField("HighTemp", "23.0");
  page_.SetField("Periode", "300");
  // The period is 300 s and the limits are 19 and 23 °C. Starting must log one blue line, and
  // every tick stop must be matched by a start.
  EXPECT_EQ(page_.Run("start", answers_), ActionResult::kDone);
  EXPECT_EQ(Log(), (Entries{{"Logger On", {}, kLogBlue}}));
  EXPECT_EQ(context_.tickStops, context_.tickStarts);
  const auto card = model().card();
  ASSERT_TRUE(card);
  // Block 48h (row 18, bytes 0..3): the start time, most significant byte first.
  EXPECT_EQ(ToHex(std::span<const std::uint8_t>(card->blocks[0x12].data(), 4)), "6955B900");

  model().advanceCardClock(6 * 3600);
  // The fields are reset to defaults before reading, so the settings checked afterwards can only
  // have come from the card.
  page_.SetDefaults();
  context_.log.entries.clear();
  EXPECT_EQ(page_.Run("get-temp", answers_), ActionResult::kDone);

  // The limits are turned into raw values with the card's own calibration on range -5/15, the same
  // way the logger compares its samples.
  const long low = *KswLogger::RawFromTemperature(19.0, -5, 15, sim::KswCard::kC1, sim::KswCard::kC2);
  const long high = *KswLogger::RawFromTemperature(23.0, -5, 15, sim::KswCard::kC1, sim::KswCard::kC2);
  Entries expected;
  std::vector<double> values;
  // One sample every 300 s across six hours gives n from 0 to 72, capped at the card's number of
  // value blocks.
  for (std::uint32_t n = 0; n * 300 <= 6 * 3600 && expected.size() < sim::KswCard::kValueBlocks; ++n) {
    const long raw = sim::KswCard::rawOf(sim::KswCard::temperatureAt(n * 300));
    // Samples inside the limits are not logged, so they are skipped here as well.
    if (raw >= low && raw <= high) continue;
    // This is the table's formula solved for °C, with calibration 2000 and 2600 on -5/15: raw 3000
    // gives 20.0 °C.
    const double celsius = (raw - 2000.0) * 15.0 / 600.0 - 5.0;
    char number[32];
    // "%f" prints six decimals, the form the page's value lines use.
    std::snprintf(number, sizeof number, "%f", celsius);
    expected.push_back({KswTimeText(kStartTime + n * 300) + ";" + number, {}, kLogBlack});
    values.push_back(celsius);
  }
  // More than five values must fall outside the limits, or the comparison below would check almost
  // nothing.
  ASSERT_GT(expected.size(), 5u);
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(page_.Field("Periode"), "300");
  EXPECT_EQ(page_.Field("LowTemp"), "19.0");
  EXPECT_EQ(page_.Field("HighTemp"), "23.0");
  EXPECT_TRUE(page_.FilledFields());
  ASSERT_EQ(page_.Diagram().Points().size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(page_.Diagram().Points()[i].value, values[i], 1e-6);
  ASSERT_TRUE(page_.ValuesCsv());
  EXPECT_TRUE(page_.ValuesCsv()->starts_with("Date;Time;Temperature [°C]\n" + expected.front().text + "\n"));

  context_.log.entries.clear();
  EXPECT_EQ(page_.Run("stop", answers_), ActionResult::kDone);
  EXPECT_EQ(Log(), (Entries{{"Logger Off", {}, kLogBlue}}));

  // The requests in the firmware's shape: ISO 0.9v asks for 0Bh status bytes and 05h per block.
  const auto requests = Requests();
  const bool iso = std::string_view(GetParam().version).starts_with("ISO");
  const bool ascii = GetParam().framing == Framing::kAscii;
  const std::string status = ascii ? (iso ? "020B13A2" : "020F13A2") : (iso ? "04020B13A2" : "04020F13A2");
  EXPECT_NE(std::find(requests.begin(), requests.end(), status), requests.end());
  // The first block read asks for block 00. Its expected strings are split across two literals
  // only for the hex count prefix.
  const std::string firstBlock = ascii ? (iso ? "0305132000" : "030F132000") : (iso ? "0503051320" "00" : "05030F1320" "00");
  EXPECT_NE(std::find(requests.begin(), requests.end(), firstBlock), requests.end());
}

TEST_P(KswOnSimulator, NoCardAndNoValues) {
  OpenWithLogger();
  model().removeCard();
  // Without a card, each of the three actions stops at selection with a single red line.
  for (const char* action : {"start", "stop", "get-temp"}) {
    context_.log.entries.clear();
    page_.Run(action, answers_);
    EXPECT_EQ(Log(), (Entries{{"Can not select card!", {}, kLogRed}})) << action;
  }
  // A logger that holds nothing yet.
  model().placeCard(*sim::parseCardSpec("ksw").card);
  context_.log.entries.clear();
  page_.Run("get-temp", answers_);
  EXPECT_EQ(Log(), (Entries{{"Can not get temperature values or no values available!", {}, kLogRed},
                            {"Be sure the card is in the field!", {}, kLogRed}}));
  EXPECT_TRUE(page_.Diagram().Empty());
}

// Settings that cannot go to the card are refused before anything is sent.
TEST_P(KswOnSimulator, SettingsThatCannotBeSentAreRefused) {
  OpenWithLogger();
  // Rows that fail on their own text or order stop before any transfer. Range rows need the card's
  // calibration first, so they do talk to the card, and their log ends in the activation failure.
  const struct {
    const char* low;
    const char* high;
    const char* period;
    const char* message;
    bool cardAsked;  // the calibration is read before the raw limits are known
  } rows[] = {
      {"20.0", "30.0", "0", "Periode \"0\" takes 1 to 65536 seconds.", false},
      {"20.0", "30.0", "", "Periode \"\" takes 1 to 65536 seconds.", false},
      {"-", "30.0", "2", "Low T. \"-\" is no temperature.", false},
      {"20.0", "2.a", "2", "High T. \"2.a\" is no temperature.", false},
      {"25.0", "21.0", "2", "Low T. 25.0 °C lies above High T. 21.0 °C.", false},
      {"-60.0", "30.0", "2",
       "The limits -60.0 °C and 30.0 °C lie outside the sensor's range (raw -200 and 3400, 0 to 65535).", true},
      {"20.0", "9999", "2",
       "The limits 20.0 °C and 9999.0 °C lie outside the sensor's range (raw 3000 and 402160, 0 to 65535).", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message);
    connection_.calls.clear();
    context_.log.entries.clear();
    page_.SetField("LowTemp", r.low);
    page_.SetField("HighTemp", r.high);
    page_.SetField("Periode", r.period);
    page_.Run("start", answers_);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), (testing::RecordingLogSink::Entry{r.message, {}, kLogRed}));
    if (r.cardAsked) {
      EXPECT_EQ(Log().back().text, "Can not activate logging!");
    }
    // Every start request carries 13A1 in both framings, as the table shows, so no request may
    // contain it once the settings are refused.
    for (const auto& request : Requests()) EXPECT_EQ(request.find("13A1"), std::string::npos) << request;
    EXPECT_EQ(connection_.calls.empty(), !r.cardAsked);
  }
}

// Three instances run: the other firmware in both framings, and ISO 0.9v in ASCII only.
INSTANTIATE_TEST_SUITE_P(Firmware, KswOnSimulator,
                         ::testing::Values(Firmware{"Plenivox 1.1", Framing::kAscii},
                                           Firmware{"Plenivox 1.1", Framing::kBinary},
                                           Firmware{"ISO 0.9v", Framing::kAscii}));

// A card pulled between value reads: the blocks that did not read are left out, the rest shown.
// A logger that answers only its status byte gives the empty result's messages.
class KswFaults : public PageOnSimulator {};

TEST_F(KswFaults, PulledCardAndStatusByteOnlyAnswers) {
  Open("Plenivox 1.1", Framing::kBinary);
  // The preload holds a start time, a 60 s period and six values, 15 to 20, one per line.
  std::string preload = "start 1767225600\nperiod 60\n";
  for (int i = 0; i < 6; ++i) preload += std::to_string(15 + i) + "\n";
  const std::string file = ::testing::TempDir() + "ksw_faults_values.txt";
  std::FILE* out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs(preload.c_str(), out);
  std::fclose(out);
  const auto card = sim::parseCardSpec("ksw:" + file);
  ASSERT_TRUE(card.valid) << card.error;
  model().placeCard(*card.card);

  SteppedConnection stepped(manager_);
  testing::FakePageContext context(stepped);
  KswLogic page(context);
  page.UpdateForReader();
  testing::FixedAnswers answers(false);
  // Steps: select, status, system information, calibration, start time, blocks 0..5. The card
  // leaves before block 3 and is back for block 5.
  stepped.before = [&](int step) {
    if (step == 8) model().removeCard();
    if (step == 10) {
      // The card is placed back and selected again here, because the page selected it only once,
      // at step 0.
      model().placeCard(*card.card);
      DataBuffer ignored{};
      manager_.Transceive("select", CountedData({}), ignored);
    }
  };
  page.Run("get-temp", answers);
  std::vector<std::string> lines;
  for (const auto& entry : context.log.entries) lines.push_back(entry.text);
  ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].ends_with(";15.000000"));
  EXPECT_TRUE(lines[2].ends_with(";17.000000"));
  EXPECT_TRUE(lines[3].ends_with(";20.000000"));
  EXPECT_EQ(lines[4], "2 logged values could not be read and are left out.");
  EXPECT_EQ(page.Diagram().Points().size(), 4u);

  // Only the status byte, to every request of the logger.
  stepped.before = nullptr;
  // Every answer longer than one byte that starts with status 00 is cut down to that status byte
  // alone. Every other answer passes unchanged.
  stepped.replace = [](int, DataBuffer& answer) {
    if (CountedOf(answer).size() > 1 && CountedOf(answer)[0] == 0x00) answer = CountedData(std::vector<std::uint8_t>{0x00});
  };
  // Both actions must end in red. The loop runs start last, so the final check sees start's
  // message.
  for (const char* action : {"get-temp", "start"}) {
    context.log.entries.clear();
    page.Run(action, answers);
    ASSERT_FALSE(context.log.entries.empty()) << action;
    EXPECT_EQ(context.log.entries.back().colour, kLogRed) << action;
  }
  EXPECT_EQ(context.log.entries.back().text, "Can not activate logging!");
}

}  // namespace
}  // namespace tw

// ---- the diagram's values and geometry -----------------------------------------------------------

namespace tw {
namespace {

// Every text 6 pixels a character.
int Width(std::string_view text) { return static_cast<int>(text.size()) * 6; }

TEST(KswDiagramValues, LinesOfTheLoggerBecomePoints) {
  KswDiagramData data;
  // AddLines returns how many lines it accepted.
  EXPECT_EQ(data.AddLines("01.01.2026;00:00:00;21.500000\n02.01.2026;00:00:00;-5.25\n"), 2u);
  // The bad lines cover a missing field, short date and time forms, day 32, hour 24, a value that
  // is not a number, trailing characters and nan. None of them adds a point.
  for (const char* bad : {"", "01.01.2026;00:00:00", "1.1.2026;00:00;3", "32.01.2026;00:00:00;1",
                          "01.01.2026;24:00:00;1", "01.01.2026;00:00:00;warm", "01.01.2026;00:00:00;1x",
                          "aa.01.2026;00:00:00;1", "01.01.2026;00:00:00;nan"}) {
    EXPECT_FALSE(data.AddLine(bad)) << bad;
  }
  ASSERT_EQ(data.Points().size(), 2u);
  EXPECT_EQ(data.Minimum(), -5.25);
  EXPECT_EQ(data.Maximum(), 21.5);
  EXPECT_EQ(data.Latest() - data.Earliest(), 86400);
  // The CSV keeps each value as it was given, so "-5.25" stays short next to "21.500000". After
  // Clear only the header line remains.
  EXPECT_EQ(data.Csv(), "Date;Time;Temperature [°C]\n01.01.2026;00:00:00;21.500000\n02.01.2026;00:00:00;-5.25\n");
  data.Clear();
  EXPECT_TRUE(data.Empty());
  EXPECT_EQ(data.Csv(), "Date;Time;Temperature [°C]\n");
}

TEST(KswDiagramGeometry, TickStepHalvesUntilTheLabelsFit) {
  // The rows fit this rule: the step starts at twice the degree span and is halved while the
  // halved step still leaves at least two text heights between labels. For 20..24 on 400 px the
  // step goes 8, 4, 2, 1, 0.5 (50 px apart). Halving once more would give 25 px, under 26, so 0.5
  // is kept.
  const struct {
    int ymin;
    int ymax;
    int plotHeight;
    int textHeight;
    double step;
  } rows[] = {
      {20, 24, 400, 13, 0.5},    // 4 degrees on 400 px: halve while 26 < 400 E / 4
      {20, 24, 40, 13, 4.0},     // E = 2: 26 < 20 fails at once after one halving
      {0, 1, 400, 13, 0.125},
      {-10, 30, 230, 13, 5.0},
      {5, 6, 0, 13, 2.0},        // no plot height: no halving
      {5, 6, 1000000, 0, 2.0 / (1 << 19)},  // a text height of 0 counts as 1 pixel
  };
  for (const auto& r : rows) {
    EXPECT_DOUBLE_EQ(KswDiagramLayout::TickStep(r.ymin, r.ymax, r.plotHeight, r.textHeight), r.step)
        << r.ymin << ".." << r.ymax << " on " << r.plotHeight;
  }
}

TEST(KswDiagramGeometry, AxesScalesPointsAndLabels) {
  KswDiagramData data;
  data.AddLines("01.01.2026;00:00:00;21.5\n01.01.2026;01:00:00;23.0\n01.01.2026;00:00:30;20.0\n"
                "01.01.2026;02:00:00;22.0\n");
  // The plot area runs from x 50 to 450 and from y 300 up to 20. Its width is 400 px for the 7200
  // s between the first and last time; its height is 280 px for the 4 degrees from 20 to 24.
  const KswDiagramLayout layout({0, 0, 490, 330}, 13, data, Width);
  ASSERT_FALSE(layout.NoData());
  ASSERT_EQ(layout.Axes().size(), 6u);
  EXPECT_EQ(layout.Axes()[0].from.x, 50);
  EXPECT_EQ(layout.Axes()[0].from.y, 5);
  EXPECT_EQ(layout.Axes()[0].to.y, 305);
  EXPECT_EQ(layout.Axes()[3].from.x, 45);
  EXPECT_EQ(layout.Axes()[3].to.x, 485);
  EXPECT_EQ(layout.Axes()[3].to.y, 300);
  EXPECT_EQ(layout.Axes()[4].from.x, 479);
  // A maximum that is a whole number still gets a top line one degree above it.
  EXPECT_EQ(layout.YMin(), 20);
  EXPECT_EQ(layout.YMax(), 24);
  EXPECT_DOUBLE_EQ(layout.XScale(), 400.0 / 7200);
  EXPECT_DOUBLE_EQ(layout.YScale(), 280.0 / 4);
  EXPECT_DOUBLE_EQ(layout.Step(), 0.5);
  // Steps of 0.5 from 20 to 24 give nine ticks, labelled with three decimals.
  ASSERT_EQ(layout.Ticks().size(), 9u);
  EXPECT_EQ(layout.Ticks().front().label, "20.000");
  EXPECT_EQ(layout.Ticks().back().label, "24.000");
  EXPECT_DOUBLE_EQ(layout.Ticks().back().y, 300 - 4 * 70.0);
  // Points stay in the order the lines came, not in time order. Point 1 is the 01:00:00 line at 50
  // + 3600·400/7200 = 250, and point 0 sits at y 300 − 1.5·70.
  ASSERT_EQ(layout.Points().size(), 4u);
  EXPECT_DOUBLE_EQ(layout.Points()[0].x, 50);
  EXPECT_DOUBLE_EQ(layout.Points()[0].y, 300 - 1.5 * 70);
  EXPECT_DOUBLE_EQ(layout.Points()[1].x, 250);
  EXPECT_DOUBLE_EQ(layout.Points()[3].x, 450);
  // The point 30 s after the first is 1.7 px away: its labels would overlap, so it has none.
  ASSERT_EQ(layout.TimeLabels().size(), 3u);
  EXPECT_EQ(layout.TimeLabels()[1].x, 250);
  for (std::size_t i = 1; i < layout.TimeLabels().size(); ++i) {
    EXPECT_GE(layout.TimeLabels()[i].x - layout.TimeLabels()[i - 1].x, Width("01.01.2026") + 5);
  }
  // Point 1 lies at (250, 300 − 3·70 = 90), so a position one pixel away finds index 1. A position
  // with no point within 5 pixels returns -1.
  EXPECT_EQ(layout.PointNear(251, 90, 5), 1);
  EXPECT_EQ(layout.PointNear(150, 150, 5), -1);
}

TEST(KswDiagramGeometry, NoDivisionByZero) {
  const struct {
    const char* name;
    const char* lines;
    int ymin;
    int ymax;
  } rows[] = {
      {"OnePoint", "01.01.2026;00:00:00;21.5", 21, 22},
      {"OneTime", "01.01.2026;00:00:00;21.5\n01.01.2026;00:00:00;25.5", 21, 26},
      {"OneValue", "01.01.2026;00:00:00;-3.5\n01.01.2026;05:00:00;-3.5", -3, -2},
      {"WholeValue", "01.01.2026;00:00:00;0\n01.01.2026;05:00:00;0", 0, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    KswDiagramData data;
    data.AddLines(r.lines);
    for (const KswDiagramLayout::Rect rect : {KswDiagramLayout::Rect{0, 0, 100, 60}, KswDiagramLayout::Rect{0, 0, 1, 1},
                                              KswDiagramLayout::Rect{0, 0, 800, 600}}) {
      const KswDiagramLayout layout(rect, 13, data, Width);
      EXPECT_EQ(layout.YMin(), r.ymin);
      EXPECT_EQ(layout.YMax(), r.ymax);
      EXPECT_GT(layout.Step(), 0.0);
      EXPECT_LT(layout.Ticks().size(), 100u);
      for (const auto& p : layout.Points()) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
      }
      // With no time span, the second point sits at x 50 for every rectangle in the list.
      if (std::string_view(r.name) == "OneTime") {
        EXPECT_EQ(layout.Points()[1].x, 50);
      }
    }
  }
  // A layout built on no data reports NoData and places no points.
  const KswDiagramLayout empty({0, 0, 300, 200}, 13, KswDiagramData(), Width);
  EXPECT_TRUE(empty.NoData());
  EXPECT_TRUE(empty.Points().empty());
}

}  // namespace
}  // namespace tw
