#include "app/logic/TimeoutChoice.h"

#include "session/TextValue.h"

namespace tw {

TimeoutChoice::TimeoutChoice(std::uint32_t currentMs)
    : text_(std::to_string(currentMs)), slider_(Clamp(currentMs)) {}

std::int32_t TimeoutChoice::Clamp(std::int64_t milliseconds) {
  if (milliseconds < kMinimumMs) return kMinimumMs;
  if (milliseconds > kMaximumMs) return kMaximumMs;
  return static_cast<std::int32_t>(milliseconds);
}

std::int32_t TimeoutChoice::ValueOfText(std::string_view text) { return Clamp(DecimalValue(text)); }

void TimeoutChoice::SliderMoved(std::int32_t position) {
  slider_ = Clamp(position);
  text_ = std::to_string(slider_);
}

void TimeoutChoice::TextEdited(std::string_view text) {
  text_ = std::string(text);
  slider_ = ValueOfText(text_);
}

void TimeoutChoice::UseDefault() { TextEdited(std::to_string(kDefaultMs)); }

}  // namespace tw
