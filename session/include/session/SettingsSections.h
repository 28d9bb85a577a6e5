// The sections of a settings file in the order Save writes them, each bound to its owner.
// Loading hands each owner its own section, in the same order; the order of the sections in
// the file does not matter.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "session/EmptySettingsSection.h"
#include "session/PageRegistry.h"
#include "session/SettingsSectionOwner.h"

namespace tw {

class SettingsSections {
 public:
  // Follows from the page registry.
  static constexpr std::array<std::string_view, kSectionCount> kOrder = kSettingsSectionOrder;

  SettingsSections();
  SettingsSections(const SettingsSections&) = delete;
  SettingsSections& operator=(const SettingsSections&) = delete;

  // Binds the owner to the slot of its section name (exact spelling). False, and nothing
  // changes, when the name is not a section of the file or the slot already has an owner.
  // The owner must outlive its binding (or be detached first).
  bool Attach(SettingsSectionOwner& owner);
  // Puts the empty placeholder back into the owner's slot, if the owner holds one.
  void Detach(const SettingsSectionOwner& owner);

  // index < kOrder.size()
  const SettingsSectionOwner& OwnerAt(std::size_t index) const { return *owners_[index]; }

  // The complete file content.
  std::string Store() const;
  // Hands every owner that finds its section in the text that section.
  void Load(std::string_view settingsText);

 private:
  std::array<EmptySettingsSection, kOrder.size()> placeholders_;
  std::array<SettingsSectionOwner*, kOrder.size()> owners_{};
};

}  // namespace tw
