#include "cli/commands/TerminalCommands.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& SendCommand() {
  static const CliCommand kRow{
      "send", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        TerminalRequestParse request = ParseTerminalRequest("send", arguments);
        parsed = std::move(request.request);
        return request.error;
      },
      [](const std::any& parsed, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunTerminal(context.session, context.options.trace,
                                    std::any_cast<const TerminalRequest&>(parsed), context.log,
                                    context.out, context.err);
      },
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
)usage"};
  return kRow;
}

}  // namespace tw::cli
