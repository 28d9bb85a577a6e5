// Byte-wise text helpers for the program's single-byte texts (settings files, device and
// reader names). Only ASCII letters fold case, so the result never depends on the locale.
#pragma once

#include <string>
#include <string_view>

namespace tw {

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

constexpr bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Blanks are spaces and tabs.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string RemoveBlanks(std::string_view text);

// EqualsIgnoreCase(RemoveBlanks(text), name) without building the copy.
bool EqualsIgnoringBlanksAndCase(std::string_view text, std::string_view name);

}  // namespace tw
