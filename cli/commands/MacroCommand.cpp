#include "cli/commands/TerminalCommands.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& MacroCommand() {
  static const CliCommand kRow{
      "macro", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        TerminalRequestParse request = ParseTerminalRequest("macro", arguments);
        parsed = std::move(request.request);
        return request.error;
      },
      [](const std::any& parsed, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunTerminal(context.session, context.options.trace,
                                    std::any_cast<const TerminalRequest&>(parsed), context.log,
                                    context.out, context.err);
      },
      R"usage(  macro NAME [--macro-file PATH] [--loop N]
                         run the macro NAME ("Folder:Name") of the macro file (default
                         Tagwright.mac in the working directory) as the Terminal does;
                         --loop N runs it N times over, 0 until Ctrl+C
)usage"};
  return kRow;
}

}  // namespace tw::cli
