/*
 * Talks to a KSW temperature logger through the reader connection. It builds request frames from a
 * table of commands and decodes answers, either counted binary bytes or ASCII hex pairs.
 * Temperatures are converted to and from raw codes with two calibration values read from a card
 * block, plus a base and span chosen by the card's range code. StartLogging, StopLogging and
 * ReadValues each run in normal receive mode. StartLogging and ReadValues read the calibration
 * themselves before converting, and share the stored limits, period code and calibration.
 */
#include "pages/ksw/KswLogger.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "pages/common/CommandData.h"
#include "readerlib/ReaderApi.h"
#include "session/ReaderConnection.h"

namespace tw {

namespace {

constexpr std::uint8_t kFlags = 0x13;  // two subcarriers, high data rate, the selected tag
constexpr std::uint8_t kAnswerByte = 0x0F;
constexpr std::uint8_t kAsciiTimeWriteAnswerByte = 0x0A;

struct RequestRow {
  KswLogger::Request request;
  std::uint8_t command;
  std::uint8_t iso09AnswerByte;  // the answer bytes "ISO 0.9v" passes on
};

// RequestData uses the first row when a request is not found in this table.
constexpr std::array<RequestRow, 6> kRequests{{
    {KswLogger::Request::kStop, 0xA0, 0x01},
    {KswLogger::Request::kStart, 0xA1, 0x01},
    {KswLogger::Request::kStatus, 0xA2, 0x0B},
    {KswLogger::Request::kSystemInformation, 0x2B, 0x0F},
    {KswLogger::Request::kReadBlock, 0x20, 0x05},
    {KswLogger::Request::kWriteStartTime, 0x21, 0x01},
}};

// Answer sizes: the status byte and what the program takes from each answer.
constexpr std::size_t kRangeCodeAt = 12;
constexpr std::size_t kBlockAnswerBytes = 5;
constexpr std::size_t kStatusAnswerBytes = 9;

// Two bytes, low byte first: {0x34, 0x12} at `at` gives 0x1234. The caller checks that both are
// present.
std::uint16_t LowFirst(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::int64_t SystemNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Every logger operation talks in normal receive mode and leaves the mode as it found it.
class NormalReceiveMode {
 public:
  // Nested guards are harmless: an inner guard finds normal mode already set and neither switches
  // nor restores.
  explicit NormalReceiveMode(ReaderConnection& connection)
      : connection_(connection), before_(GetReceiveMode(connection.SerialPort())) {
    if (before_ != kReceiveNormal) connection_.SetReceiveMode(kReceiveNormal);
  }
  ~NormalReceiveMode() {
    if (before_ != kReceiveNormal) connection_.SetReceiveMode(before_);
  }
  NormalReceiveMode(const NormalReceiveMode&) = delete;
  NormalReceiveMode& operator=(const NormalReceiveMode&) = delete;

 private:
  ReaderConnection& connection_;
  std::uint8_t before_;
};

}  // namespace

std::string KswTimeText(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return "01.01.1970;00:00:00";
  char text[64];
  std::strftime(text, sizeof text, "%d.%m.%Y;%H:%M:%S", &local);
  return text;
}

KswLogger::KswLogger(ReaderConnection& connection, Clock clock)
    : connection_(connection), clock_(clock ? std::move(clock) : Clock(&SystemNow)) {}

// The card's period code is the period minus one, e.g. 60 s gives 59. The sign is dropped, and 0
// gives -1, which StartLogging refuses.
void KswLogger::SetPeriod(int seconds) { periodCode_ = std::abs(seconds) - 1; }

// Range codes 1 and 2 select base 35 and span 35; every other code selects base -5 and span 15.
void KswLogger::SetRange(int rangeCode) {
  if (rangeCode == 1 || rangeCode == 2) {
    rangeBase_ = 35.0;
    rangeSpan_ = 35.0;
  } else {
    rangeBase_ = -5.0;
    rangeSpan_ = 15.0;
  }
}

std::optional<long> KswLogger::RawFromTemperature(double celsius, double base, double span, int c1, int c2) {
  if (c1 == c2 || span == 0.0) return std::nullopt;
  // A linear map, with base to c1 and base + span to c2. For base -5, span 15, c1 1000 and c2
  // 2500, 2.5 °C gives 0.5 * 1500 + 1000 = 1750.
  const double raw = (celsius - base) / span * (c2 - c1) + c1;
  if (!std::isfinite(raw) || std::fabs(raw) > 1e12) return std::nullopt;
  // Rounded as printing with no decimals rounds, and read back.
  char text[64];
  // Rounded by printf's "%.0f", not by std::round.
  std::snprintf(text, sizeof text, "%.0f", raw);
  return std::strtol(text, nullptr, 10);
}

std::optional<double> KswLogger::TemperatureFromRaw(double raw, double base, double span, int c1, int c2) {
  if (c1 == c2) return std::nullopt;
  // The inverse of RawFromTemperature. A span of 0 is allowed here and maps every raw value to the
  // base.
  return (raw - c1) * span / (c2 - c1) + base;
}

DataBuffer KswLogger::RequestData(Request request, bool ascii, bool iso09, const std::vector<std::uint8_t>& parameters) {
  const RequestRow* row = &kRequests.front();
  for (const RequestRow& r : kRequests) {
    if (r.request == request) row = &r;
  }
  std::uint8_t answerByte = kAnswerByte;
  if (iso09) {
    answerByte = row->iso09AnswerByte;
  } else if (request == Request::kWriteStartTime && ascii) {
    answerByte = kAsciiTimeWriteAnswerByte;
  }
  CommandData data(ascii);
  // Frame: a length byte (2 plus the parameter count), the answer byte, the flags, the command,
  // then the parameters. A block read with one parameter has length 3.
  data.Byte(static_cast<std::uint8_t>(2 + parameters.size())).Byte(answerByte).Byte(kFlags).Byte(row->command);
  for (std::uint8_t b : parameters) data.Byte(b);
  return data.Build();
}

// Binary answers are taken as counted bytes. ASCII answers are hex pairs, so "00A1" gives {0x00,
// 0xA1}; an odd length or a non-hex character fails.
std::optional<std::vector<std::uint8_t>> KswLogger::AnswerBytes(const DataBuffer& answer, bool ascii) {
  if (!ascii) {
    const auto bytes = CountedOf(answer);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  const std::string_view text = TextOf(answer);
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigit(text[i]);
    const int low = HexDigit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

bool KswLogger::Iso09() const { return connection_.FamilyCode() == FirmwareFamily::Iso09; }

std::optional<std::vector<std::uint8_t>> KswLogger::Ask(Request request, const std::vector<std::uint8_t>& parameters) {
  const bool ascii = connection_.IsAscii();
  DataBuffer answer{};
  connection_.Transceive("transfer data", RequestData(request, ascii, Iso09(), parameters), answer);
  auto bytes = AnswerBytes(answer, ascii);
  // The first byte is the status and must be 0x00. It stays in the result, so payload indexes
  // start at 1.
  if (!bytes || bytes->empty() || (*bytes)[0] != 0x00) return std::nullopt;
  return bytes;
}

bool KswLogger::ReadCalibration() {
  NormalReceiveMode mode(connection_);
  // An answer of the status byte alone, or one too short for the range code, fails.
  const auto info = Ask(Request::kSystemInformation);
  // The range code sits at index 12, so the answer needs more than 12 bytes.
  if (!info || info->size() <= kRangeCodeAt) return false;
  const auto calibration = Ask(Request::kReadBlock, {kCalibrationBlock});
  if (!calibration || calibration->size() < kBlockAnswerBytes) return false;
  const int c1 = LowFirst(*calibration, 1);
  const int c2 = LowFirst(*calibration, 3);
  // Equal calibration values convert nothing: the card's calibration is unreadable.
  if (c1 == c2) return false;
  // Calibration and range change only after both reads succeed; a failed read keeps the previous
  // ones.
  SetRange((*info)[kRangeCodeAt]);
  c1_ = c1;
  c2_ = c2;
  return true;
}

std::optional<long> KswLogger::RawLow() const { return RawFromTemperature(low_, rangeBase_, rangeSpan_, c1_, c2_); }
std::optional<long> KswLogger::RawHigh() const { return RawFromTemperature(high_, rangeBase_, rangeSpan_, c1_, c2_); }

KswLogger::StartResult KswLogger::StartLogging() {
  NormalReceiveMode mode(connection_);
  if (!ReadCalibration()) return StartResult::kCardFailed;
  const auto rawLow = RawLow();
  const auto rawHigh = RawHigh();
  constexpr long kMostRaw = std::numeric_limits<std::uint16_t>::max();
  // The card takes unsigned 16-bit values: a wrapped code would log something else entirely.
  if (!rawLow || !rawHigh || *rawLow < 0 || *rawHigh < 0 || *rawLow > kMostRaw || *rawHigh > kMostRaw ||
      periodCode_ < 0 || periodCode_ > kMostRaw) {
    return StartResult::kLimitOutOfRange;
  }
  const auto lo = static_cast<std::uint16_t>(*rawLow);
  const auto hi = static_cast<std::uint16_t>(*rawHigh);
  const auto period = static_cast<std::uint16_t>(periodCode_);
  // Parameters: the peak flag, a zero byte, then period, low and high, each low byte first.
  const std::vector<std::uint8_t> parameters{
      static_cast<std::uint8_t>(peak_ ? 0x01 : 0x00), 0x00,
      static_cast<std::uint8_t>(period & 0xFF), static_cast<std::uint8_t>(period >> 8),
      static_cast<std::uint8_t>(lo & 0xFF), static_cast<std::uint8_t>(lo >> 8),
      static_cast<std::uint8_t>(hi & 0xFF), static_cast<std::uint8_t>(hi >> 8)};
  if (!Ask(Request::kStart, parameters)) return StartResult::kCardFailed;
  // The clock is cut to 32 bits and written high byte first, unlike the other values; ReadValues
  // reads it back in the same order.
  const auto now = static_cast<std::uint32_t>(clock_());
  const std::vector<std::uint8_t> time{kStartTimeBlock, static_cast<std::uint8_t>(now >> 24),
                                       static_cast<std::uint8_t>(now >> 16), static_cast<std::uint8_t>(now >> 8),
                                       static_cast<std::uint8_t>(now)};
  // A failed time write returns kCardFailed even though the start request itself was answered.
  return Ask(Request::kWriteStartTime, time) ? StartResult::kStarted : StartResult::kCardFailed;
}

bool KswLogger::StopLogging() {
  NormalReceiveMode mode(connection_);
  return Ask(Request::kStop).has_value();
}

std::string KswLogger::ReadValues() {
  NormalReceiveMode mode(connection_);
  // Reset on every call, so it counts only this read's lost values.
  skipped_ = 0;
  const auto status = Ask(Request::kStatus);
  if (!status || status->size() < kStatusAnswerBytes) return {};
  // Status layout: count at 2, raw low at 3–4, raw high at 5–6, period code at 7–8. The count is
  // one byte, so block indexes fit in a byte.
  const std::size_t count = (*status)[2];
  const std::uint16_t rawLow = LowFirst(*status, 3);
  const std::uint16_t rawHigh = LowFirst(*status, 5);
  // The period code is taken from the card even when no values follow.
  periodCode_ = LowFirst(*status, 7);
  if (count == 0) return {};
  if (!ReadCalibration()) return {};
  // ReadCalibration succeeded, so c1_ and c2_ differ and the conversion has a value.
  low_ = static_cast<float>(*TemperatureFromRaw(rawLow, rangeBase_, rangeSpan_, c1_, c2_));
  high_ = static_cast<float>(*TemperatureFromRaw(rawHigh, rangeBase_, rangeSpan_, c1_, c2_));
  // Without the start time no value has a time.
  const auto start = Ask(Request::kReadBlock, {kStartTimeBlock});
  if (!start || start->size() < kBlockAnswerBytes) return {};
  const std::int64_t startTime = static_cast<std::int64_t>((*start)[1]) << 24 | (*start)[2] << 16 |
                                 (*start)[3] << 8 | (*start)[4];
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // A line that hung up answers nothing more: the rest is skipped at once.
    const auto value = connection_.LineAlive() ? Ask(Request::kReadBlock, {static_cast<std::uint8_t>(i)})
                                               : std::nullopt;
    if (!value || value->size() < kBlockAnswerBytes) {
      ++skipped_;
      continue;
    }
    // The stored value counts periods: start 1000, stored 3 and period code 59 give 1000 + 3 * 60
    // = 1180.
    const std::int64_t time = startTime + static_cast<std::int64_t>(LowFirst(*value, 1)) * (periodCode_ + 1);
    const double celsius = *TemperatureFromRaw(LowFirst(*value, 3), rangeBase_, rangeSpan_, c1_, c2_);
    char number[64];
    std::snprintf(number, sizeof number, "%f", celsius);
    // Lines are joined by "\n" with none after the last, the shape KswDiagramData::AddLines reads.
    if (!text.empty()) text += "\n";
    text += KswTimeText(time) + ";" + number;
  }
  return text;
}

}  // namespace tw
