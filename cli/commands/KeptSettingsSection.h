// A settings-file section held as its key/value pairs: read from a file and written back
// as read, so that rewriting a file for one section keeps all the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/SettingsSectionOwner.h"

namespace tw::cli {

class KeptSettingsSection final : public SettingsSectionOwner {
 public:
  explicit KeptSettingsSection(std::string_view name) : name_(name) {}

  std::string_view SectionName() const override { return name_; }
  void StoreSection(SettingsWriter& out) const override;
  void LoadSection(const SettingsSection& section) override;

  // Whether a file that was loaded held the section.
  bool Found() const { return found_; }
  const std::vector<SettingsEntry>& Entries() const { return entries_; }
  void SetEntries(std::vector<SettingsEntry> entries) { entries_ = std::move(entries); }

 private:
  std::string name_;
  std::vector<SettingsEntry> entries_;
  bool found_ = false;
};

}  // namespace tw::cli
