#include "session/SettingsSections.h"

#include "session/SettingsText.h"

namespace tw {

SettingsSections::SettingsSections() {
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    placeholders_[i] = EmptySettingsSection(kOrder[i]);
    owners_[i] = &placeholders_[i];
  }
}

bool SettingsSections::Attach(SettingsSectionOwner& owner) {
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (kOrder[i] != owner.SectionName()) continue;
    if (owners_[i] != &placeholders_[i]) return false;
    owners_[i] = &owner;
    return true;
  }
  return false;
}

void SettingsSections::Detach(const SettingsSectionOwner& owner) {
  for (std::size_t i = 0; i < kOrder.size(); ++i) {
    if (owners_[i] == &owner) owners_[i] = &placeholders_[i];
  }
}

std::string SettingsSections::Store() const {
  SettingsWriter out;
  for (const SettingsSectionOwner* owner : owners_) {
    out.BeginSection(owner->SectionName());
    owner->StoreSection(out);
    out.EndSection();
  }
  return out.Content();
}

void SettingsSections::Load(std::string_view settingsText) {
  const SettingsText text{std::string(settingsText)};
  std::array<std::string_view, kOrder.size()> names;
  for (std::size_t i = 0; i < owners_.size(); ++i) names[i] = owners_[i]->SectionName();
  auto sections = text.FindSections(names);
  for (std::size_t i = 0; i < owners_.size(); ++i) {
    if (sections[i]) owners_[i]->LoadSection(*sections[i]);
  }
}

}  // namespace tw
