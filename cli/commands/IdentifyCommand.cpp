#include "cli/PcscCommands.h"
#include "cli/SerialCommands.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& IdentifyCommand() {
  static const CliCommand kRow{
      "identify", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any&) -> std::string {
        return arguments.empty() ? "" : "identify takes no arguments";
      },
      [](const std::any&, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        if (context.options.pcscReader) return RunPcscIdentify(context.session, context.out, context.err);
        return RunIdentify(context.session, context.out);
      },
      R"usage(  identify               print "Reader:", "Device ID:", "Family:", "Protocol:", "Baud:"
)usage"};
  return kRow;
}

}  // namespace tw::cli
