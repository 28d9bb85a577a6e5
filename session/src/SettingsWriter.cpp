#include "session/SettingsWriter.h"

#include <cstdio>

namespace tw {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

void SettingsWriter::BeginSection(std::string_view name) {
  content_ += '[';
  AppendLineText(name);
  content_ += ']';
  content_ += kLineEnd;
}

void SettingsWriter::WriteText(std::string_view key, std::string_view value) {
  AppendLineText(key);
  content_ += " = ";
  AppendLineText(value);
  content_ += kLineEnd;
}

void SettingsWriter::WriteDecimal(std::string_view key, std::int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%i", static_cast<int>(value));
  WriteText(key, digits);
}

void SettingsWriter::WriteHexByte(std::string_view key, std::uint8_t value) {
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(value));
  WriteText(key, digits);
}

void SettingsWriter::WriteEmptyLine() { content_ += kLineEnd; }

void SettingsWriter::AppendLineText(std::string_view text) {
  for (char c : text) {
    if (c != '\r' && c != '\n') content_ += c;
  }
}

}  // namespace tw
