#include "terminal/engine/TerminalSettings.h"

#include <cstdint>
#include <optional>

#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"
#include "terminal/engine/TerminalLogic.h"

namespace tw {
namespace {

void LoadBox(const SettingsSection& section, std::string_view key, bool& box) {
  if (const std::optional<std::int32_t> value = section.Decimal(key)) box = *value != 0;
}

}  // namespace

void TerminalSettings::StoreSection(SettingsWriter& out) const { Store(logic_.Options(), out); }

void TerminalSettings::LoadSection(const SettingsSection& section) {
  logic_.ApplyOptions(Load(section, logic_.Options()));
}

void TerminalSettings::Store(const TerminalOptions& options, SettingsWriter& out) {
  out.WriteDecimal("LogTiming", options.logTiming ? 1 : 0);
  out.WriteDecimal("DebugOutput", options.debugOutput ? 1 : 0);
  out.WriteDecimal("Broadcast", options.broadcast ? 1 : 0);
  out.WriteDecimal("Loop", options.loop ? 1 : 0);
  out.WriteDecimal("HideRemarks", options.hideRemarks ? 1 : 0);
  out.WriteDecimal("AutomaticSend", options.automaticSend ? 1 : 0);
  out.WriteDecimal("HighSpeedSelect", options.highSpeedIndex);
}

TerminalOptions TerminalSettings::Load(const SettingsSection& section, TerminalOptions options) {
  LoadBox(section, "LogTiming", options.logTiming);
  LoadBox(section, "DebugOutput", options.debugOutput);
  LoadBox(section, "Broadcast", options.broadcast);
  LoadBox(section, "Loop", options.loop);
  LoadBox(section, "HideRemarks", options.hideRemarks);
  LoadBox(section, "AutomaticSend", options.automaticSend);
  if (const std::optional<std::int32_t> index = section.Decimal("HighSpeedSelect")) {
    options.highSpeedIndex = *index >= 1 && *index <= 3 ? *index : 0;
  }
  return options;
}

}  // namespace tw
