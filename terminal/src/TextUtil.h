// Small 8-bit text helpers shared by the terminal logic sources (not part of the public API).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "readerlib/AsciiCase.h"

namespace tw::text {

// A total order for sorting: case-insensitive first, then by bytes, so that names differing only
// in case still sort the same way every time.
inline bool LessIgnoreCaseThenBytes(std::string_view a, std::string_view b) {
  if (LessIgnoreCase(a, b)) return true;
  if (LessIgnoreCase(b, a)) return false;
  return a < b;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

inline std::string_view Trim(std::string_view text, std::string_view characters) {
  const std::size_t first = text.find_first_not_of(characters);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}

inline std::string RemoveCharacters(std::string_view text, std::string_view characters) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (characters.find(c) == std::string_view::npos) kept += c;
  }
  return kept;
}

inline void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, start)) {
    result.append(text, start, hit - start);
    result += to;
    start = hit + from.size();
  }
  result.append(text, start, std::string::npos);
  text = std::move(result);
}

}  // namespace tw::text
