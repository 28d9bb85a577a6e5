#include "session/SettingsSection.h"

#include "session/AsciiText.h"
#include "session/TextTokenizer.h"
#include "session/TextValue.h"

namespace tw {

SettingsSection SettingsSection::Parse(std::string_view body) {
  SettingsSection section;
  TextTokenizer tokens(body, "=\r\n");
  while (auto key = tokens.Next()) {
    auto value = tokens.Next();
    if (!value) break;
    section.entries_.push_back({RemoveBlanks(*key), RemoveBlanks(*value)});
  }
  return section;
}

std::optional<std::string_view> SettingsSection::Find(std::string_view key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (EqualsIgnoreCase(it->key, key)) return std::string_view(it->value);
  }
  return std::nullopt;
}

std::optional<std::int32_t> SettingsSection::Decimal(std::string_view key) const {
  if (auto value = Find(key)) return DecimalValue(*value);
  return std::nullopt;
}

std::optional<std::uint8_t> SettingsSection::HexByte(std::string_view key) const {
  if (auto value = Find(key)) return HexByteValue(*value);
  return std::nullopt;
}

}  // namespace tw
