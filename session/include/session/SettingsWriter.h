// Builds the text of a settings file: "[Name]" CR LF, one "Key = value" CR LF line per key and
// an empty line closing each section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

class SettingsWriter {
 public:
  void BeginSection(std::string_view name);
  void EndSection() { WriteEmptyLine(); }

  // The blanks around "=" are written also for an empty value, so that the value token is
  // never empty and the next line's key cannot slide into its place on loading.
  void WriteText(std::string_view key, std::string_view value);
  void WriteDecimal(std::string_view key, std::int32_t value);  // "%i"
  void WriteHexByte(std::string_view key, std::uint8_t value);  // "%02X"
  void WriteEmptyLine();

  const std::string& Content() const { return content_; }

 private:
  // A line break inside a key or value would start a new line of the file and let a text
  // field inject keys or sections; it cannot be represented and is left out.
  void AppendLineText(std::string_view text);

  std::string content_;
};

}  // namespace tw
