// The "Set Communication Timeout" dialog's state: a slider and an edit box that follow each
// other, the box keeping what was typed while the slider shows the clamped value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class TimeoutChoice {
 public:
  static constexpr std::int32_t kMinimumMs = 100;
  static constexpr std::int32_t kMaximumMs = 10000;
  static constexpr std::int32_t kDefaultMs = 300;
  static constexpr int kMaxTypedDigits = 4;

  // Opens with the answer timeout in force.
  explicit TimeoutChoice(std::uint32_t currentMs);

  static std::int32_t Clamp(std::int64_t milliseconds);
  // Decimal value of the text, clamped: "50" gives 100, "" gives 100.
  static std::int32_t ValueOfText(std::string_view text);

  void SliderMoved(std::int32_t position);
  void TextEdited(std::string_view text);
  void UseDefault();  // "Default" button

  const std::string& Text() const { return text_; }
  std::int32_t SliderPosition() const { return slider_; }
  // OK: the value to set as the port's and the library's timeout.
  std::int32_t AcceptedMs() const { return ValueOfText(text_); }

 private:
  std::string text_;
  std::int32_t slider_ = kDefaultMs;
};

}  // namespace tw
