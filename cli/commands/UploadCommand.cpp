#include "cli/UploadCommand.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& UploadCommand() {
  static const CliCommand kRow{
      "upload", ReaderUse::Serial,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        parsed = arguments;
        return CheckUploadArguments(arguments);
      },
      [](const std::any& parsed, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunUploadCommand(context.session, std::any_cast<const std::vector<std::string>&>(parsed),
                                context.out, context.err);
      },
      R"usage(  upload FILE [--password-file F] [--keep-eeprom]
                         send an encrypted firmware file (.efw) to a reader in its
                         bootloader; a file that ends inside a chunk is refused before
                         anything is sent. The password is the first line of F (a
                         warning when others can read F), or is asked on the terminal
                         without echo; --keep-eeprom leaves the EEPROM data alone.
                         Progress on stderr, the result on stdout
)usage"};
  return kRow;
}

}  // namespace tw::cli
