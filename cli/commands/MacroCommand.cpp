/*
 * Registers the macro command as a static row. Its arguments are checked and kept by
 * KeepTerminalRequest under the name "macro", and running is handed to RunTerminalCommand, which
 * is shared with the other terminal commands.
 */
#include "cli/commands/CliCommand.h"
#include "cli/commands/TerminalCommands.h"

namespace tw::cli {

const CliCommand& MacroCommand() {
  // The row is built on the first call and the same object is returned afterwards.
  static const CliCommand kRow{
      "macro", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        return KeepTerminalRequest("macro", arguments, parsed);
      },
      RunTerminalCommand,
      R"usage(  macro NAME [--macro-file PATH] [--loop N]
                         run the macro NAME ("Folder:Name") of the macro file (default
                         Tagwright.mac in the working directory) as the Terminal does;
                         --loop N runs it N times over, 0 until Ctrl+C; "::expect TEXT"
                         or "::expect /REGEX/" lines check the last answer, and
                         "N of M expectations met" ends the output
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
