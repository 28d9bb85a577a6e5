#include "cli/DesCommand.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& DesCommand() {
  static const CliCommand kRow{
      "des", ReaderUse::None, KeepArguments,
      // The key and the data are checked as they are read.
      [](const std::any& parsed, CommandContext& context) {
        return RunDesCommand(std::any_cast<const std::vector<std::string>&>(parsed), context.out, context.err);
      },
      R"usage(  des [--ecb] [--decrypt] KEY DATA
                         DES (16 hex digit KEY) or two-key triple DES (32 digits), CBC with a
                         zero initial vector unless --ecb; shorter keys are left-padded with 0,
                         DATA right-padded with 0 to whole blocks; prints upper-case hex
)usage"};
  return kRow;
}

}  // namespace tw::cli
