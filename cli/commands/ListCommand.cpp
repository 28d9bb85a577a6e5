#include "cli/commands/ListCommand.h"

#include <ostream>

#include "cli/commands/CliCommand.h"
#include "readerlib/Pcsc.h"
#include "readerlib/PortList.h"

namespace tw::cli {

std::vector<std::string> ListPcscDeviceNames() { return ListPcscReaders(); }

const CliCommand& ListCommand() {
  static const CliCommand kRow{
      "list", ReaderUse::None,
      [](const std::vector<std::string>& arguments, std::any&) -> std::string {
        return arguments.empty() ? "" : "list takes no arguments";
      },
      [](const std::any&, CommandContext& context) {
        for (const auto& port : ListSerialPorts()) context.out << port << '\n';
        for (const auto& reader : ListPcscDeviceNames()) context.out << reader << '\n';
        return kExitOk;
      },
      R"usage(  list                   every serial port and PC/SC reader that could be opened now
)usage"};
  return kRow;
}

}  // namespace tw::cli
