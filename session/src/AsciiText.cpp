/*
 * Text helpers that ignore blanks: one copies text without its blanks, the other compares text
 * with a name.
 */
#include "session/AsciiText.h"

namespace tw {

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (!IsBlank(c)) result.push_back(c);
  }
  return result;
}

bool EqualsIgnoringBlanksAndCase(std::string_view text, std::string_view name) {
  std::size_t matched = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    // Blanks are skipped in text only, so "Ab c" matches "abc", while an extra character such as
    // "abcd" fails early.
    if (matched == name.size() || AsciiLower(c) != AsciiLower(name[matched])) return false;
    ++matched;
  }
  return matched == name.size();
}

}  // namespace tw
