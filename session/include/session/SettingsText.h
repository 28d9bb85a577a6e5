// The whole content of a settings file while it is being loaded; every page finds its own
// section in it by name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/SettingsSection.h"

namespace tw {

class SettingsText {
 public:
  explicit SettingsText(std::string text) : text_(std::move(text)) {}

  // Tokens delimited by "[" and "]" are tested in turn as section names, blanks removed and
  // case ignored; the token after the first match is the section body. Section bodies are
  // tested too and simply do not match. Nothing when no token matches.
  std::optional<SettingsSection> FindSection(std::string_view name) const;

  // FindSection for each name, in one pass over the text.
  std::vector<std::optional<SettingsSection>> FindSections(
      std::span<const std::string_view> names) const;

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace tw
