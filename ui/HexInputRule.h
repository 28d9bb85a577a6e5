// The rule of every hex input field: it holds only "0"-"9" and "A"-"F" in upper case. The
// widget applies Filter after each change of its text and, where the field has a fixed width,
// PadLeft when it loses the focus.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

struct HexInputResult {
  std::string text;
  int caret = 0;
  bool changed = false;  // the widget sets text and caret again only when true
};

class HexInputRule {
 public:
  // Lower-case hex letters become upper case; every other character is removed and the caret
  // moves one position left per removed character (never before the start or past the end).
  static HexInputResult Filter(std::string_view text, int caret);
  // Fills the text up on the left with "0" to the width; longer texts are left alone.
  static std::string PadLeft(std::string_view text, std::size_t width);
};

}  // namespace tw
