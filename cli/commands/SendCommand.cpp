/*
 * Declares the send command as one CliCommand row. The row gives its name, that it runs on a
 * serial or PC/SC reader, a parser that keeps a TerminalRequest in the std::any,
 * RunTerminalCommand as its runner, and its help text.
 */
#include "cli/commands/CliCommand.h"
#include "cli/commands/TerminalCommands.h"

namespace tw::cli {

const CliCommand& SendCommand() {
  // Built on the first call and returned by reference on every later call.
  static const CliCommand kRow{
      "send", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        // send and macro share one parser. Passing the command name keeps --loop and a macro NAME
        // out of send.
        return KeepTerminalRequest("send", arguments, parsed);
      },
      RunTerminalCommand,
      R"usage(  send [--macro-file PATH] LINE...
                         run each LINE as the Terminal does and print each answer (ASCII
                         text, or hex bytes, "[SS] " first when the reader sends a status
                         byte). A LINE is "command" or "command:hexdata" (a name such as
                         "read register" or a raw code such as rb; blanks in the data are
                         ignored, "<CR>" is a carriage return), "(remark)" anywhere is
                         logged and not sent, "x" or "reset" alone resets and reopens the
                         reader, a macro name in double quotes runs that macro, and the
                         system commands:
                           ::sleep MS        wait
                           ::msg TEXT        print TEXT
                           ::logview FILE    append the log as text and a date line to FILE
                           ::clearview       empty the log
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
