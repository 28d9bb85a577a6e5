// The KSW temperature logger as the program sees it: an ISO 15693 tag with a temperature
// sensor and a value memory, reached through "transfer data". It holds the logging settings
// (limits in degrees Celsius, period, peak-only flag) and the sensor range of the last card
// read, converts between raw sensor values and degrees with the card's two calibration values,
// and runs the three logger operations: start, stop and reading the logged values.
//
// Every request goes out in the framing of the connection: flags 13h, the command, its
// parameters, behind a length byte and the answer byte. The answer byte is 0Fh on every
// firmware but "ISO 0.9v", which takes the number of answer bytes it should pass on (and the
// ASCII start-time write of the others uses 0Ah). An answer is a success when its first byte,
// the card's status, is 00h.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"

namespace tw {

class ReaderConnection;

class KswLogger {
 public:
  // The requests, named by what they do.
  enum class Request { kStop, kStart, kStatus, kSystemInformation, kReadBlock, kWriteStartTime };
  static constexpr std::uint8_t kCalibrationBlock = 0x43;
  static constexpr std::uint8_t kStartTimeBlock = 0x48;

  // Why a start did not happen.
  enum class StartResult { kStarted, kCardFailed, kLimitOutOfRange };

  // Seconds since 1970 now; the tests put their own clock in.
  using Clock = std::function<std::int64_t()>;

  explicit KswLogger(ReaderConnection& connection, Clock clock = {});
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // ---- settings ----------------------------------------------------------------------------
  void SetLowLimit(float celsius) { low_ = celsius; }
  float LowLimit() const { return low_; }
  void SetHighLimit(float celsius) { high_ = celsius; }
  float HighLimit() const { return high_; }
  // Stores |seconds| - 1 as the period code.
  void SetPeriod(int seconds);
  // The period code + 1.
  int Period() const { return periodCode_ + 1; }
  int PeriodCode() const { return periodCode_; }
  void SetPeak(bool peak) { peak_ = peak; }
  bool Peak() const { return peak_; }
  double RangeBase() const { return rangeBase_; }
  double RangeSpan() const { return rangeSpan_; }
  // Range codes 1 and 2: 35 degrees and a span of 35; every other code: -5 and 15.
  void SetRange(int rangeCode);

  // ---- conversions -------------------------------------------------------------------------
  // The raw value of a temperature, rounded to the nearest integer; nullopt when c1 == c2.
  static std::optional<long> RawFromTemperature(double celsius, double base, double span, int c1, int c2);
  static std::optional<double> TemperatureFromRaw(double raw, double base, double span, int c1, int c2);

  // ---- requests ----------------------------------------------------------------------------
  // The data of a request as the connection's framing and firmware want it; `parameters` are
  // the bytes after the command code (block number, start parameters, time).
  static DataBuffer RequestData(Request request, bool ascii, bool iso09, const std::vector<std::uint8_t>& parameters);
  // The answer's bytes (ASCII: the hex text read two digits at a time); nullopt for an answer
  // that is not such bytes (a marker, odd or foreign characters).
  static std::optional<std::vector<std::uint8_t>> AnswerBytes(const DataBuffer& answer, bool ascii);

  // ---- operations --------------------------------------------------------------------------
  // Reads the range from the system information and c1, c2 from the calibration block.
  bool ReadCalibration();
  int C1() const { return c1_; }
  int C2() const { return c2_; }
  // The raw limits the settings give with the calibration of the last ReadCalibration().
  std::optional<long> RawLow() const;
  std::optional<long> RawHigh() const;
  // Calibration, the start request with the settings, the start time written to the card.
  StartResult StartLogging();
  bool StopLogging();
  // The logged values, one line "dd.mm.yyyy;HH:MM:SS;value" each, separated by "\n"; empty
  // when there are none or the card could not be read. Takes the card's limits, period and peak
  // flag into the settings.
  std::string ReadValues();
  // Blocks the last ReadValues() skipped because they did not read.
  std::size_t SkippedValues() const { return skipped_; }

 private:
  // Sends one request and returns the answer bytes when the card answered with status 00h.
  std::optional<std::vector<std::uint8_t>> Ask(Request request, const std::vector<std::uint8_t>& parameters = {});
  bool Iso09() const;

  ReaderConnection& connection_;
  Clock clock_;
  float low_ = 20.0F;
  float high_ = 30.0F;
  bool peak_ = false;
  int periodCode_ = 0;
  double rangeBase_ = -5.0;
  double rangeSpan_ = 15.0;
  int c1_ = 0;
  int c2_ = 0;
  std::size_t skipped_ = 0;
};

// The local date and time of `seconds` since 1970 as the value lines write them:
// "dd.mm.yyyy;HH:MM:SS".
std::string KswTimeText(std::int64_t seconds);

}  // namespace tw
