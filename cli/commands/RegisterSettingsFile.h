// `registers save` and `registers load`: the "[Register]" section of a settings file.
//
// Saving into a new file writes a settings file in the desktop program's format. A file that
// exists already keeps every byte outside its "[Register]" section: other sections, sections
// the program does not know and text before the first section stay as they are. Only the
// section is replaced (or added at the end). The file is replaced in one step, so a failure
// leaves the old file whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "registers/RegisterSettingsSection.h"
#include "registers/RegisterValues.h"

namespace tw::cli {

class RegisterSettingsFile {
 public:
  struct Loaded {
    std::vector<SettingsPair> pairs;
    std::string error;  // set when the file cannot be read or holds no "[Register]" section
  };

  static Loaded Load(const std::string& path);
  // Empty on success, else the reason.
  static std::string Save(const std::string& path, const RegisterValues& values);

  // `fileText` with its first "[Register]" section replaced by `section`, or `section` added
  // at the end when there is none.
  static std::string ReplaceRegisterSection(std::string_view fileText, std::string_view section);
};

}  // namespace tw::cli
