// The Terminal's own "::" commands, typed or in macros: what a line asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/Expectation.h"

namespace tw {

inline constexpr std::string_view kUnknownSystemCommand = "Unknown system command!";
inline constexpr std::string_view kMacroMessageTitle = "Macro generated Message";

enum class SystemCommandKind {
  ClearView,  // "::clearview": empty the log
  Sleep,      // "::sleep n": wait n milliseconds
  Message,    // "::msg text": show the text in a message box
  LogView,    // "::logview file": append the log's text to the file
  Expect,     // "::expect TEXT" or "::expect /REGEX/": check the last answer
  Unknown,    // log kUnknownSystemCommand in red
};

struct SystemCommand {
  SystemCommandKind kind = SystemCommandKind::Unknown;
  std::uint32_t sleepMilliseconds = 0;
  std::string argument;  // message text or file name, in the case typed, trimmed
  Expectation expectation;  // Expect
};

// Keywords match in any case, ignoring blanks around the line, tested in the order of the
// enum; the argument may follow the keyword directly ("::sleep500", "::logviewlog.txt").
// A sleep time is the leading decimal number of the argument with blanks removed (none = 0;
// negative = 0; too large = the largest wait).
SystemCommand ParseSystemCommand(std::string_view line);

}  // namespace tw
