// The program's own command-line arguments (Qt has taken its options out before):
//   tagwright [--simulate [FAMILY]] [--card TYPE[:UID]] [--help] [--version] [FILE.cfg ...]
// FAMILY is the version text of the simulated reader ("Zwyn 2.1"); the argument after
// --simulate counts as FAMILY unless it begins with "-" or ends in ".cfg".
#pragma once

#include <span>
#include <string>
#include <vector>

namespace tw {

struct AppCommandLine {
  bool help = false;
  bool version = false;
  bool simulate = false;
  std::string simulateFamily;  // empty: the simulator's default reader
  std::string card;            // --card TYPE[:UID]: the simulated reader's first card (checked by the caller)
  std::vector<std::string> files;  // settings files, opened like File > Open
  std::string error;               // a usage error for the user; empty when none

  static AppCommandLine Parse(std::span<const std::string> arguments);
  static const char* Usage();
};

}  // namespace tw
