#include "app/logic/AppCommandLine.h"

#include "session/AsciiText.h"

namespace tw {

namespace {

bool EndsWithCfg(const std::string& text) {
  return text.size() >= 4 && EqualsIgnoreCase(std::string_view(text).substr(text.size() - 4), ".cfg");
}

}  // namespace

AppCommandLine AppCommandLine::Parse(std::span<const std::string> arguments) {
  AppCommandLine line;
  bool onlyFiles = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (onlyFiles || a.empty() || a.front() != '-' || a == "-") {
      line.files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--help" || a == "-h") {
      line.help = true;
    } else if (a == "--version") {
      line.version = true;
    } else if (a == "--simulate") {
      line.simulate = true;
      if (i + 1 < arguments.size()) {
        const std::string& next = arguments[i + 1];
        if (!next.empty() && next.front() != '-' && !EndsWithCfg(next)) {
          line.simulateFamily = next;
          ++i;
        }
      }
    } else if (a == "--card") {
      if (i + 1 < arguments.size()) {
        line.card = arguments[++i];
      } else {
        line.error = "--card needs a card type";
      }
    } else if (a.starts_with("--simulate=")) {
      line.simulate = true;
      line.simulateFamily = a.substr(11);
    } else {
      line.error = "unknown option " + a;
    }
  }
  if (line.error.empty() && !line.card.empty() && !line.simulate) line.error = "--card goes with --simulate";
  return line;
}

const char* AppCommandLine::Usage() {
  return "Usage: tagwright [--simulate [FAMILY]] [--card TYPE[:UID]] [FILE.cfg ...]\n"
         "\n"
         "  --simulate [FAMILY]  serve a simulated reader on a pseudo-terminal and select it;\n"
         "                       FAMILY is its version text, for example \"Zwyn 2.1\"\n"
         "                       (default \"Plenivox 1.1\")\n"
         "  --card TYPE[:UID]    with --simulate: the card in its field at the start, one of\n"
         "                       classic1k, classic4k, typeb, iso15693, wiegand, jewel, myd,\n"
         "                       desfire, none (the default);\n"
         "                       the Simulator menu changes it\n"
         "  --version            print the version and exit\n"
         "  --help               print this help and exit\n"
         "  FILE.cfg             settings file, opened like File > Open once a reader is open\n";
}

}  // namespace tw
