/*
 * Runs the KSW page's three actions against the card through a logger object and keeps the last
 * read values for the diagram and the CSV export. Perform pauses the Terminal's poll, clears the
 * filled flag and hands off to Start, Stop or GetTemp. Each of these selects the card first; Start
 * before that turns the field texts into logger settings through TakeSettings. GetTemp stores the
 * logger's value lines, copies the card's settings back into the fields and passes every line to
 * both the log and the diagram. valuesRead_ decides whether ValuesCsv offers anything, and
 * UpdateForReader drops the values when the reader closes or is not serial.
 */
#include "pages/ksw/KswLogic.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pages/common/CommandData.h"
#include "session/TerminalPause.h"

namespace tw {

namespace {

constexpr std::string_view kGroup = "Data Logger";
constexpr std::string_view kIso15693 = "use iso15693";

constexpr std::array<FieldSpec, 4> kFields{{
    {KswLogic::kLowKey, kGroup, "&Low T. [°C]", FieldKind::kHexEdit, KswLogic::kTemperatureChars, "20.0", {}},
    {KswLogic::kHighKey, kGroup, "&High T. [°C]", FieldKind::kHexEdit, KswLogic::kTemperatureChars, "30.0", {}},
    {KswLogic::kPeriodKey, kGroup, "&Periode [sec]", FieldKind::kHexEdit, KswLogic::kPeriodChars, "2", {}},
    {KswLogic::kPeakKey, kGroup, "Pea&k Logging", FieldKind::kCheck, 0, "0", {}},
}};

constexpr std::array<ActionSpec, 3> kActions{{
    {KswLogic::kStart, kGroup, "Start", "Starts the temperature logging of a KSW card inside the antenna field.",
     kIso15693},
    {KswLogic::kStop, kGroup, "Stop", "Stops the temperature logging of a KSW card inside the antenna field.",
     kIso15693},
    {KswLogic::kGetTemp, kGroup, "Get Temp.", "Read the logged temperature values from a KSW card.", kIso15693},
}};

// The whole text as a number; nullopt for anything else ("", "-", "2-1").
std::optional<double> WholeNumber(std::string_view text) {
  // Copied so that strtod gets a null-terminated string; a string_view need not end in one.
  const std::string s(text);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // errno is reset first so that an ERANGE from strtod, for example on "1e999", is not confused
  // with an earlier error.
  errno = 0;
  const double value = std::strtod(s.c_str(), &end);
  // The end pointer must reach the last character: "2-1" stops after "2" and is refused. Texts
  // such as "inf" or "nan" parse but are not finite, so they are refused too.
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string Format(const char* format, double value) {
  char text[64];
  // snprintf stops at 63 characters and always ends the text with a null.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

KswLogic::KswLogic(PageContext& context)
    : CardPageLogic(context, PageId::kKsw, kFields, kActions), logger_(context.Connection()) {}

// Drops every other character but does not check where "." or "-" stand. "2a0.5" becomes "20.5",
// and "--1" is kept as it is.
std::string KswLogic::FilterLowTyped(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '.' || c == '-') kept.push_back(c);
  }
  return kept;
}

// Replaces instead of dropping, so the length stays the same: "2a5" becomes "205", and a space
// becomes "0". Only "-", "." and the digits themselves pass unchanged.
std::string KswLogic::FilterHighTyped(std::string_view text) {
  std::string kept(text);
  for (char& c : kept) {
    if ((c < '0' && c != '-' && c != '.') || c > '9') c = '0';
  }
  return kept;
}

// "1.5" becomes "15": a fraction cannot be typed.
std::string KswLogic::FilterPeriodTyped(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c >= '0' && c <= '9') kept.push_back(c);
  }
  return kept;
}

double KswLogic::LeadingNumber(std::string_view text) {
  const std::string s(text);
  // With no end pointer, only the leading number counts: "12abc" gives 12, and "abc" gives 0
  // because strtod returns 0 when nothing converts.
  const double value = std::strtod(s.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

std::string KswLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  // Only the two temperature fields are reformatted to one decimal: "20" becomes "20.0", and "abc"
  // becomes "0.0".
  if (field.key != kLowKey && field.key != kHighKey) return std::string(text);
  const std::string formatted = Format("%.1f", LeadingNumber(text));
  return formatted == text ? std::string(text) : formatted;
}

std::optional<std::string> KswLogic::ValuesCsv() const {
  // nullopt until a Get Temp. has actually read lines, so an export never writes a diagram with no
  // values.
  if (!valuesRead_) return std::nullopt;
  return diagram_.Csv();
}

void KswLogic::UpdateForReader() {
  CardPageLogic::UpdateForReader();
  const ReaderConnection& connection = Connection();
  // The base update runs first. Clearing valuesRead_ here makes ValuesCsv return nullopt again.
  if (!connection.IsOpen() || connection.DeviceType() != kDeviceSerial) {
    diagram_.Clear();
    values_.clear();
    valuesRead_ = false;
  }
}

bool KswLogic::CardSelected() {
  ReaderConnection& connection = Connection();
  DataBuffer answer{};
  // The select carries an empty parameter list in the connection's framing.
  connection.Transceive("select", CommandData(connection.IsAscii()).Build(), answer);
  // No answer at all is no card either: nothing was selected.
  const std::string_view text = connection.IsAscii()
                                    ? TextOf(answer)
                                    : std::string_view(reinterpret_cast<const char*>(CountedOf(answer).data()),
                                                       CountedOf(answer).size());
  // An empty answer and a single "N" or "n" both count as no card; any other answer counts as a
  // selected card.
  const bool present = !text.empty() && !(text.size() == 1 && (text[0] == 'N' || text[0] == 'n'));
  if (!present) Context().Log().AppendLog(kNoCard, kLogRed);
  return present;
}

// The checks run in this order: Low T., High T., their order, then the period. Nothing reaches the
// logger until all of them pass, so a refused text leaves the earlier settings in place. Equal
// limits are allowed, and the sensor range is checked only later, in StartLogging.
bool KswLogic::TakeSettings() {
  LogSink& log = Context().Log();
  const auto low = WholeNumber(Text(kLowKey));
  const auto high = WholeNumber(Text(kHighKey));
  const auto period = WholeNumber(Text(kPeriodKey));
  if (!low) {
    log.AppendLog("Low T. \"" + Text(kLowKey) + "\" is no temperature.", kLogRed);
    return false;
  }
  if (!high) {
    log.AppendLog("High T. \"" + Text(kHighKey) + "\" is no temperature.", kLogRed);
    return false;
  }
  if (*low > *high) {
    log.AppendLog("Low T. " + Format("%.1f", *low) + " °C lies above High T. " + Format("%.1f", *high) + " °C.",
                  kLogRed);
    return false;
  }
  // A Periode of 0 would go out as period code FFFFh.
  if (!period || *period < 1 || *period > 65536 || *period != std::floor(*period)) {
    log.AppendLog("Periode \"" + Text(kPeriodKey) + "\" takes 1 to 65536 seconds.", kLogRed);
    return false;
  }
  logger_.SetPeak(Checked(kPeakKey));
  logger_.SetPeriod(static_cast<int>(*period));
  logger_.SetLowLimit(static_cast<float>(*low));
  logger_.SetHighLimit(static_cast<float>(*high));
  return true;
}

void KswLogic::Start() {
  // The settings are checked before the select, so a bad field text sends nothing to the card.
  if (!TakeSettings()) return;
  if (!CardSelected()) return;
  LogSink& log = Context().Log();
  switch (logger_.StartLogging()) {
    case KswLogger::StartResult::kStarted:
      log.AppendLog(kLoggerOn, kLogBlue);
      return;
    case KswLogger::StartResult::kLimitOutOfRange: {
      // These are nullopt when the calibration values are equal; value_or then prints -1 for them.
      const auto low = logger_.RawLow();
      const auto high = logger_.RawHigh();
      log.AppendLog("The limits " + Format("%.1f", logger_.LowLimit()) + " °C and " +
                        Format("%.1f", logger_.HighLimit()) + " °C lie outside the sensor's range (raw " +
                        std::to_string(low.value_or(-1)) + " and " + std::to_string(high.value_or(-1)) +
                        ", 0 to 65535).",
                    kLogRed);
      log.AppendLog(kCannotStart, kLogRed);
      return;
    }
    case KswLogger::StartResult::kCardFailed:
      log.AppendLog(kCannotStart, kLogRed);
      return;
  }
}

void KswLogic::Stop() {
  // Stop needs no settings, only a selected card.
  if (!CardSelected()) return;
  LogSink& log = Context().Log();
  if (logger_.StopLogging()) {
    log.AppendLog(kLoggerOff, kLogBlue);
  } else {
    log.AppendLog(kCannotStop, kLogRed);
    log.AppendLog(kInField, kLogRed);
  }
}

void KswLogic::GetTemp() {
  if (!CardSelected()) return;
  LogSink& log = Context().Log();
  // Cleared before the read so that a failed read leaves no old curve behind.
  diagram_.Clear();
  values_ = logger_.ReadValues();
  // Nothing read is not an empty logger: a file must not be replaced by a header alone.
  valuesRead_ = !values_.empty();
  if (values_.empty()) {
    log.AppendLog(kNoValues, kLogRed);
    log.AppendLog(kInField, kLogRed);
    return;
  }
  // ReadValues has just taken the card's settings into the logger, so the fields now show the
  // card's limits, period (code + 1) and peak flag. filled_ tells the base that the fields were
  // changed.
  SetField(kPeakKey, logger_.Peak() ? "1" : "0");
  SetField(kPeriodKey, std::to_string(logger_.Period()));
  SetField(kLowKey, Format("%.1f", logger_.LowLimit()));
  SetField(kHighKey, Format("%.1f", logger_.HighLimit()));
  filled_ = true;
  std::string_view rest = values_;
  // Splits at "\n". The last line without a newline is taken whole through npos, and a trailing
  // "\n" ends the loop, so no empty last line is added.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    log.AppendLog(line, kLogBlack);
    diagram_.AddLine(line);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  // Blocks that did not read are left out; say so rather than hide the gap.
  if (logger_.SkippedValues() > 0) {
    log.AppendLog(std::to_string(logger_.SkippedValues()) + " logged values could not be read and are left out.",
                  kLogBlue);
  }
}

ActionResult KswLogic::Perform(const ActionSpec& action, PageQuestions&) {
  // The logger's answers are the page's own: the Terminal's poll must not take them.
  TerminalPause pause(Context().Terminal());
  // Reset before every action, so only a Get Temp. that read values reports filled fields.
  filled_ = false;
  if (action.name == kStart) {
    Start();
  } else if (action.name == kStop) {
    Stop();
  } else {
    // Every action name other than start and stop lands here.
    GetTemp();
  }
  return ActionResult::kDone;
}

}  // namespace tw
