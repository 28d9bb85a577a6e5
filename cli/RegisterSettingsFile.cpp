#include "RegisterSettingsFile.h"

#include <deque>
#include <filesystem>
#include <system_error>

#include "KeptSettingsSection.h"
#include "SettingsDocument.h"
#include "SettingsSections.h"

namespace tw::cli {

RegisterSettingsFile::Loaded RegisterSettingsFile::Load(const std::string& path) {
  Loaded loaded;
  SettingsSections sections;
  KeptSettingsSection registers(RegisterSettingsSection::kName);
  sections.Attach(registers);
  const SettingsDocument::Result read = SettingsDocument(sections).Open(path, true);
  if (!read.ok()) {
    loaded.error = read.message;
    return loaded;
  }
  if (!registers.Found()) {
    loaded.error = "\"" + path + "\" holds no [Register] section.";
    return loaded;
  }
  for (const SettingsEntry& entry : registers.Entries()) loaded.pairs.emplace_back(entry.key, entry.value);
  return loaded;
}

std::string RegisterSettingsFile::Save(const std::string& path, const RegisterValues& values) {
  SettingsSections sections;
  std::deque<KeptSettingsSection> kept;
  for (const std::string_view name : SettingsSections::kOrder) {
    sections.Attach(kept.emplace_back(name));
  }
  const SettingsDocument document(sections);
  std::error_code error;
  if (std::filesystem::exists(path, error)) {
    const SettingsDocument::Result read = document.Open(path, true);
    // A file that cannot be read is not overwritten: its other sections would be lost.
    if (!read.ok()) return read.message;
  }

  std::vector<SettingsEntry> entries;
  for (auto& [key, value] : RegisterSettingsSection::Store(values)) entries.push_back({key, value});
  for (KeptSettingsSection& section : kept) {
    if (section.SectionName() == RegisterSettingsSection::kName) section.SetEntries(entries);
  }
  const SettingsDocument::Result written = document.Save(path, true);
  return written.ok() ? std::string() : written.message;
}

}  // namespace tw::cli
