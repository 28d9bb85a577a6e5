/*
 * Writes each loaded entry back as text in its loaded order; loading replaces all entries and sets
 * Found.
 */
#include "cli/commands/KeptSettingsSection.h"

namespace tw::cli {

void KeptSettingsSection::StoreSection(SettingsWriter& out) const {
  for (const SettingsEntry& entry : entries_) out.WriteText(entry.key, entry.value);
}

void KeptSettingsSection::LoadSection(const SettingsSection& section) {
  entries_ = section.Entries();
  found_ = true;
}

}  // namespace tw::cli
