#include "cli/RegistersCommand.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

const CliCommand& RegistersCommand() {
  static const CliCommand kRow{
      "registers", ReaderUse::Serial,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        RegistersRequestParse request = ParseRegistersRequest(arguments);
        parsed = std::move(request.request);
        return request.error;
      },
      // It opens the reader itself, once a file to load has been read.
      [](const std::any& parsed, CommandContext& context) {
        return RunRegisters(context.options, std::any_cast<const RegistersRequest&>(parsed), context.session,
                            context.log, context.out, context.err);
      },
      R"usage(  registers [list]       every register: tab, slot, label, address, value, default; the
                         protocol bits with their labels; the card types. A register that
                         could not be read shows ??, and set, defaults, save and load then
                         write nothing until every register they write has a value (exit 3)
  registers set NAME=HEX... [--high-baud]
                         NAME is a label ("Station ID", "Baud Rate"), "Prot. 1".."Prot. 4",
                         "Operation Mode", an address such as 0C, or a protocol bit label
                         ("Protocol": 1 binary, 0 ASCII). Writes every register, resets the
                         reader and reopens it with a scan, as Apply Settings does; a baud
                         rate above 115200 needs --high-baud. Prints the new line settings.
  registers defaults [--high-baud]
                         write the family's factory values the same way
  registers save FILE    write the [Register] section of a settings file (the rest of an
                         existing FILE is kept)
  registers load FILE [--high-baud]
                         read the [Register] section of FILE and write it as set does
)usage"};
  return kRow;
}

}  // namespace tw::cli
