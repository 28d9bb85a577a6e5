// What a page (or the Terminal) implements to keep its contents in the settings file.
#pragma once

#include <string_view>

#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"

namespace tw {

class SettingsSectionOwner {
 public:
  virtual ~SettingsSectionOwner() = default;

  // One of SettingsSections::kOrder (the page registry's sections).
  virtual std::string_view SectionName() const = 0;

  // Writes the key lines in the owner's key order; the header and the empty line that closes
  // the section are written around them.
  virtual void StoreSection(SettingsWriter& out) const = 0;

  // Called only when the file holds the section. Keys that are missing leave their control as
  // it is.
  virtual void LoadSection(const SettingsSection& section) = 0;
};

}  // namespace tw
