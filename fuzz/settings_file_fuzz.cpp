// Feeds arbitrary text to the settings-file reader as every section's owner sees it. Whatever
// the text, the entries read from it must survive being written and read back unchanged:
// that is what keeps the other sections of a file that one command rewrites. (Saving writes
// every section, so one missing from the text comes back empty.)
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "session/SettingsSections.h"

namespace {

class RecordingOwner final : public tw::SettingsSectionOwner {
 public:
  explicit RecordingOwner(std::string_view name) : name_(name) {}
  std::string_view SectionName() const override { return name_; }
  void StoreSection(tw::SettingsWriter& out) const override {
    for (const tw::SettingsEntry& entry : entries_) out.WriteText(entry.key, entry.value);
  }
  void LoadSection(const tw::SettingsSection& section) override {
    entries_ = section.Entries();
    // Lookups of every key must work on whatever was read.
    for (const tw::SettingsEntry& entry : entries_) {
      if (!section.Find(entry.key)) std::abort();
      (void)section.Decimal(entry.key);
      (void)section.HexByte(entry.key);
    }
  }
  bool operator==(const RecordingOwner& other) const {
    if (entries_.size() != other.entries_.size()) return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].key != other.entries_[i].key || entries_[i].value != other.entries_[i].value) return false;
    }
    return true;
  }

 private:
  std::string_view name_;
  std::vector<tw::SettingsEntry> entries_;
};

struct AllSections {
  tw::SettingsSections sections;
  std::vector<RecordingOwner> owners;
  AllSections() {
    owners.reserve(tw::SettingsSections::kOrder.size());
    for (const std::string_view name : tw::SettingsSections::kOrder) owners.emplace_back(name);
    for (RecordingOwner& owner : owners) sections.Attach(owner);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  AllSections first;
  first.sections.Load(text);
  AllSections second;
  second.sections.Load(first.sections.Store());
  if (first.owners != second.owners) std::abort();
  return 0;
}
