// The Terminal's section of the settings file, "[Terminal]": the states of its check boxes and
// of the Highspeed Select radio buttons.
#pragma once

#include <string_view>

#include "session/SettingsSectionOwner.h"
#include "terminal/engine/TerminalControls.h"

namespace tw {

class TerminalLogic;

class TerminalSettings final : public SettingsSectionOwner {
 public:
  static constexpr std::string_view kSectionName = "Terminal";

  // The logic must outlive this owner.
  explicit TerminalSettings(TerminalLogic& logic) : logic_(logic) {}

  std::string_view SectionName() const override { return kSectionName; }
  // LogTiming, DebugOutput, Broadcast, Loop, HideRemarks, AutomaticSend as 0/1, then
  // HighSpeedSelect as the radio button's index (0 = 106 ... 3 = 848 kBaud).
  void StoreSection(SettingsWriter& out) const override;
  // Values are decimal; any value but 0 checks a box. HighSpeedSelect 1, 2, 3 choose 212, 424,
  // 848 kBaud and any other value 106. Missing keys leave their control as it is.
  void LoadSection(const SettingsSection& section) override;

  static void Store(const TerminalOptions& options, SettingsWriter& out);
  static TerminalOptions Load(const SettingsSection& section, TerminalOptions options);

 private:
  TerminalLogic& logic_;
};

}  // namespace tw
