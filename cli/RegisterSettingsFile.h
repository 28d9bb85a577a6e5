// `registers save` and `registers load`: the "[Register]" section of a settings file.
//
// Saving writes a settings file in the desktop program's format. A file that exists already
// keeps its other sections (as the program reads them: blanks inside values are not kept);
// only the "[Register]" section is replaced. The file is replaced in one step, so a failure
// leaves the old file whole.
#pragma once

#include <string>
#include <vector>

#include "RegisterSettingsSection.h"
#include "RegisterValues.h"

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
};

}  // namespace tw::cli
