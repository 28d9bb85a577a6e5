// tagwright-cli: the reader library from the command line, for scripts and automation.
#include <iostream>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "CliSession.h"
#include "DesCommand.h"
#include "PcscCommands.h"
#include "SerialCommands.h"
#include "readerlib/PortList.h"

namespace {

constexpr const char* kUsage = R"(Usage: tagwright-cli [DEVICE] [OPEN OPTIONS] COMMAND [ARGUMENTS]

Device (name one):
  --port PATH            serial device, e.g. /dev/ttyUSB0 (or COMn = /dev/ttyS(n-1))
  --simulate [FAMILY]    built-in simulated reader on a pseudo-terminal; FAMILY is its
                         version text (default "Plenivox 1.1")
  --pcsc [NAME]          PC/SC reader NAME (default: the first one pcscd lists); commands
                         go to the reader as control requests, "APDU:hex" lines to the card

Open options:
  --baud N --protocol ascii|binary
                         open manually at this rate and framing (no scan)
  --fast                 scan rates with the user-port probe instead of the station query
  --station ID           address this station ID (0..255, decimal or 0x hex); otherwise
                         ASCII uses broadcast, binary scans and takes the only (or first) reader
  --timeout MS           answer timeout in milliseconds (default 300)
  --trace                byte trace of every exchange on stderr

Commands:
  identify               print "Reader:", "Device ID:", "Family:", "Protocol:", "Baud:"
  stations               list the station IDs that answer on the line
  send LINE...           send each LINE, "command" or "command:hexdata"; a command is a name
                         such as "read register" or a raw code such as rb; prints each answer
                         (ASCII text, or hex bytes, "[SS] " first when the reader sends a
                         status byte)
  list                   every serial port and PC/SC reader that could be opened now
  des [--ecb] [--decrypt] KEY DATA
                         DES (16 hex digit KEY) or two-key triple DES (32 digits), CBC with a
                         zero initial vector unless --ecb; shorter keys are left-padded with 0,
                         DATA right-padded with 0 to whole blocks; prints upper-case hex

Exit codes: 0 ok, 2 usage, 3 no answer, 4 "Can not open communication device!",
            5 "Can not initialize reader!"
)";

}  // namespace

int main(int argc, char** argv) {
  using namespace tw::cli;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(words);
  if (!parsed.error.empty()) {
    std::cerr << "tagwright-cli: " << parsed.error << "\n\n" << kUsage;
    return kExitUsage;
  }
  const CliOptions& options = parsed.options;
  if (options.help || options.command == "help") {
    std::cout << kUsage;
    return kExitOk;
  }
  if (options.command.empty()) {
    std::cerr << kUsage;
    return kExitUsage;
  }

  const std::string& command = options.command;
  if (command == "des") return RunDesCommand(options.arguments, std::cout, std::cerr);
  if (command == "list") {
    for (const auto& port : tw::ListSerialPorts()) std::cout << port << '\n';
    for (const auto& reader : ListPcscDeviceNames()) std::cout << reader << '\n';
    return kExitOk;
  }
  if (command != "identify" && command != "stations" && command != "send") {
    std::cerr << "tagwright-cli: unknown command " << command << "\n\n" << kUsage;
    return kExitUsage;
  }
  if (command == "send" && options.arguments.empty()) {
    std::cerr << "tagwright-cli: send needs at least one LINE\n";
    return kExitUsage;
  }

  if (options.pcscReader) {
    if (command == "identify") return RunPcscIdentify(*options.pcscReader, std::cout, std::cerr);
    if (command == "send") return RunPcscSend(*options.pcscReader, options.arguments, std::cout, std::cerr);
    std::cerr << "tagwright-cli: " << command << " is for serial readers\n";
    return kExitUsage;
  }

  CliSession session;
  if (const int opened = session.open(options, std::cerr); opened != kExitOk) return opened;
  if (command == "identify") return RunIdentify(session, std::cout);
  if (command == "stations") return RunStations(session, std::cout);
  return RunSend(session, options.arguments, std::cout, std::cerr);
}
