// The "[Register]" section of a settings file as key/value pairs, in the order they are
// written. The settings file itself finds the section and splits its lines.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "registers/RegisterValues.h"

namespace tw {

using SettingsPair = std::pair<std::string, std::string>;

class RegisterSettingsSection {
 public:
  static constexpr std::string_view kName = "Register";

  // "Register_<tab>_<slot>" for 3 x 8 registers, "Protocol_<n>" for 4, "OperationMode_<n>" for
  // 2, zero-based, each value as two upper-case hex digits. Bytes marked in `leaveOut` are not
  // stored: loading the section then leaves them as they are.
  static std::vector<SettingsPair> Store(const RegisterValues& values,
                                         const RegisterMarks& leaveOut = {});

  // Keys are matched without regard to case and unknown keys are skipped; each value is read
  // as hexadecimal and its low 8 bits kept. Bytes whose key is missing keep their value.
  // `loaded`, when given, marks the bytes that a key set. Returns whether any key matched.
  static bool Load(std::span<const SettingsPair> pairs, RegisterValues& values,
                   RegisterMarks* loaded = nullptr);
};

}  // namespace tw
