// The "KSW" page without its widgets: programs and reads KSW temperature loggers through the
// logger object. Start, Stop and Get Temp. select the card first and write their results to
// the log; Get Temp. also fills the diagram's values and shows the card's settings in the
// page's fields.
//
// The limits and the period are checked before anything is sent: a text that is no number, a
// Periode of 0 (it would be sent as period code FFFFh), limits outside the sensor's raw range
// (they would be sent wrapped) and a Low T. above High T. are refused with a log line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"
#include "pages/ksw/KswDiagramData.h"
#include "pages/ksw/KswLogger.h"

namespace tw {

class KswLogic final : public CardPageLogic {
 public:
  static constexpr std::string_view kLowKey = "LowTemp";
  static constexpr std::string_view kHighKey = "HighTemp";
  static constexpr std::string_view kPeriodKey = "Periode";
  static constexpr std::string_view kPeakKey = "Peak";
  static constexpr std::string_view kStart = "start";
  static constexpr std::string_view kStop = "stop";
  static constexpr std::string_view kGetTemp = "get-temp";

  static constexpr std::string_view kNoCard = "Can not select card!";
  static constexpr std::string_view kLoggerOn = "Logger On";
  static constexpr std::string_view kCannotStart = "Can not activate logging!";
  static constexpr std::string_view kLoggerOff = "Logger Off";
  static constexpr std::string_view kCannotStop = "Can not deactivate logging!";
  static constexpr std::string_view kInField = "Be sure the card is in the field!";
  static constexpr std::string_view kNoValues = "Can not get temperature values or no values available!";

  static constexpr std::size_t kTemperatureChars = 5;
  // Five digits, not three: a card's period (up to 65536 s) must fit when Get Temp. shows it,
  // or the field would cut it and the next Start would send another period.
  static constexpr std::size_t kPeriodChars = 5;

  explicit KswLogic(PageContext& context);

  // What typing leaves of a text. Low T.: only digits, "." and "-". High T.: every other
  // character below "0" and every character above "9" becomes "0". Periode: only digits.
  static std::string FilterLowTyped(std::string_view text);
  static std::string FilterHighTyped(std::string_view text);
  static std::string FilterPeriodTyped(std::string_view text);
  // The number a temperature text stands for, as leaving the field reads it (a leading number,
  // 0 when there is none).
  static double LeadingNumber(std::string_view text);

  KswLogger& Logger() { return logger_; }
  const KswDiagramData& Diagram() const { return diagram_; }
  // The value lines of the last Get Temp. ("" when none were read).
  const std::string& Values() const { return values_; }

  bool FilledFields() const override { return filled_; }
  std::optional<std::string> ValuesCsv() const override;
  // Also clears the diagram when the reader closes or is a PC/SC reader.
  void UpdateForReader() override;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;

 private:
  bool CardSelected();
  // The settings into the logger; false (and why, logged) when they cannot be sent.
  bool TakeSettings();
  void Start();
  void Stop();
  void GetTemp();

  KswLogger logger_;
  KswDiagramData diagram_;
  std::string values_;
  bool filled_ = false;
  bool valuesRead_ = false;
};

}  // namespace tw
