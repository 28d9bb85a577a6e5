// Stands in for a section whose owner does not exist (yet): writes the bare section and
// ignores its keys, so that files keep every section in its place.
#pragma once

#include <string>

#include "session/SettingsSectionOwner.h"

namespace tw {

class EmptySettingsSection final : public SettingsSectionOwner {
 public:
  explicit EmptySettingsSection(std::string_view name = {}) : name_(name) {}

  std::string_view SectionName() const override { return name_; }
  void StoreSection(SettingsWriter&) const override {}
  void LoadSection(const SettingsSection&) override {}

 private:
  std::string name_;
};

}  // namespace tw
