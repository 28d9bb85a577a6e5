#include "session/SettingsText.h"

#include "session/AsciiText.h"
#include "session/TextTokenizer.h"

namespace tw {

std::optional<SettingsSection> SettingsText::FindSection(std::string_view name) const {
  return std::move(FindSections(std::span(&name, 1)).front());
}

// Every token is tested against every name not found yet, exactly as a separate search per
// name would test it; a match takes the following token as that name's body.
std::vector<std::optional<SettingsSection>> SettingsText::FindSections(
    std::span<const std::string_view> names) const {
  std::vector<std::optional<SettingsSection>> sections(names.size());
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < names.size(); ++i) pending.push_back(i);

  TextTokenizer tokens(text_, "[]");
  std::optional<std::string_view> token = tokens.Next();
  while (token && !pending.empty()) {
    const std::optional<std::string_view> next = tokens.Next();
    for (auto it = pending.begin(); it != pending.end();) {
      if (EqualsIgnoringBlanksAndCase(*token, names[*it])) {
        sections[*it] = SettingsSection::Parse(next.value_or(std::string_view()));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    token = next;
  }
  return sections;
}

}  // namespace tw
