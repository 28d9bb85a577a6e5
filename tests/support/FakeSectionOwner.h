// A page's settings section in miniature: one decimal, one hex byte and one text value.
#pragma once

#include <cstdint>
#include <string>

#include "session/SettingsSectionOwner.h"

namespace tw {

// Writes its three fields under fixed keys and reads them back, so a test can check a round trip
// through the settings file and count the loads.
class FakeSectionOwner : public SettingsSectionOwner {
 public:
  explicit FakeSectionOwner(std::string name) : name_(std::move(name)) {}

  std::string_view SectionName() const override { return name_; }

  void StoreSection(SettingsWriter& out) const override {
    out.WriteDecimal("Number", number);
    out.WriteHexByte("Reg", reg);
    out.WriteText("Text", text);
  }

  // Every key the section yields overwrites its field; any other key leaves its field as it was.
  // loads rises on each call, even when nothing changes.
  void LoadSection(const SettingsSection& section) override {
    ++loads;
    if (auto v = section.Decimal("Number")) number = *v;
    if (auto v = section.HexByte("Reg")) reg = *v;
    if (auto v = section.Find("Text")) text = std::string(*v);
  }

  std::int32_t number = 0;
  std::uint8_t reg = 0;
  std::string text;
  int loads = 0;

 private:
  std::string name_;
};

}  // namespace tw
