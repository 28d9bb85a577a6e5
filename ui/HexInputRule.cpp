#include "ui/HexInputRule.h"

#include <algorithm>

namespace tw {

HexInputResult HexInputRule::Filter(std::string_view text, int caret) {
  HexInputResult result;
  result.text.reserve(text.size());
  int removed = 0;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      result.text += c;
    } else {
      ++removed;
    }
  }
  result.changed = result.text != text;
  result.caret = std::clamp(caret - removed, 0, static_cast<int>(result.text.size()));
  return result;
}

std::string HexInputRule::PadLeft(std::string_view text, std::size_t width) {
  std::string padded;
  if (text.size() < width) padded.assign(width - text.size(), '0');
  padded += text;
  return padded;
}

}  // namespace tw
