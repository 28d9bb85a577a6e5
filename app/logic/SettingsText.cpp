#include "SettingsText.h"

#include "AsciiText.h"
#include "TextTokenizer.h"

namespace tw {

std::optional<SettingsSection> SettingsText::FindSection(std::string_view name) const {
  TextTokenizer tokens(text_, "[]");
  while (auto token = tokens.Next()) {
    if (EqualsIgnoreCase(RemoveBlanks(*token), name)) {
      return SettingsSection::Parse(tokens.Next().value_or(std::string_view()));
    }
  }
  return std::nullopt;
}

}  // namespace tw
