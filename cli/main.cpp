// tagwright-cli: the reader library from the command line, for scripts and automation.
#include <iostream>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "CliSession.h"
#include "DesCommand.h"
#include "PcscCommands.h"
#include "RegistersCommand.h"
#include "SerialCommands.h"
#include "SerialTerminalLink.h"
#include "TerminalCommands.h"
#include "UploadCommand.h"
#include "readerlib/PortList.h"
#include "terminal/LogDocument.h"

namespace {

constexpr const char* kUsage = R"usage(Usage: tagwright-cli [DEVICE] [OPEN OPTIONS] COMMAND [ARGUMENTS]

Device (name one):
  --port PATH            serial device, e.g. /dev/ttyUSB0 (or COMn = /dev/ttyS(n-1))
  --simulate [FAMILY]    built-in simulated reader on a pseudo-terminal; FAMILY is its
                         version text (default "Plenivox 1.1")
  --pcsc [NAME]          PC/SC reader NAME (default: the first one pcscd lists); commands
                         go to the reader as control requests, "APDU:hex" lines to the card

Open options:
  --baud N --protocol ascii|binary
                         open manually at this rate and framing (no scan); N is one of
                         9600 19200 38400 57600 115200 230400 460800
  --fast                 scan rates with the user-port probe instead of the station query
  --station ID           address this station ID (0..255, decimal or 0x hex); otherwise
                         ASCII uses broadcast, binary scans and takes the only (or first) reader
  --timeout MS           answer timeout in milliseconds (default 300)
  --trace                byte trace of every exchange on stderr
  --log-rtf FILE         save the session's log at the end, as the Terminal shows it (RTF:
                         commands as byte trace, answers, status bytes, timing, errors)

Commands:
  identify               print "Reader:", "Device ID:", "Family:", "Protocol:", "Baud:"
  stations               list the station IDs that answer on the line
  send [--macro-file PATH] LINE...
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
  macro NAME [--macro-file PATH] [--loop N]
                         run the macro NAME ("Folder:Name") of the macro file (default
                         Tagwright.mac in the working directory) as the Terminal does;
                         --loop N runs it N times over, 0 until Ctrl+C
  registers [list]       every register: tab, slot, label, address, value, default; the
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
  upload FILE [--password-file F] [--keep-eeprom]
                         send an encrypted firmware file (.efw) to a reader in its
                         bootloader; a file that ends inside a chunk is refused before
                         anything is sent. The password is the first line of F (a
                         warning when others can read F), or is asked on the terminal
                         without echo; --keep-eeprom leaves the EEPROM data alone.
                         Progress on stderr, the result on stdout
  list                   every serial port and PC/SC reader that could be opened now
  des [--ecb] [--decrypt] KEY DATA
                         DES (16 hex digit KEY) or two-key triple DES (32 digits), CBC with a
                         zero initial vector unless --ecb; shorter keys are left-padded with 0,
                         DATA right-padded with 0 to whole blocks; prints upper-case hex

Examples:
  tagwright-cli --simulate send "(check)version" "read register:0A" "::msg done"
  tagwright-cli --port /dev/ttyUSB0 --log-rtf run.rtf macro "Tests:Read" --loop 10
  tagwright-cli --simulate "Zwyn 2.0" registers set "Station ID=02" "Baud Rate=04" Protocol=1

Exit codes: 0 ok, 2 usage, 3 no answer, 4 "Can not open communication device!" or
            "The communication device is gone!", 5 "Can not initialize reader!", 1 a
            firmware upload that did not complete
)usage";

int Fail(const std::string& message) {
  std::cerr << "tagwright-cli: " << message << "\n\n" << kUsage;
  return tw::cli::kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tw::cli;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(words);
  if (!parsed.error.empty()) return Fail(parsed.error);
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
  const bool readerCommand = command == "identify" || command == "stations" || command == "send" ||
                             command == "macro" || command == "registers" || command == "upload";
  if (!readerCommand && command != "des" && command != "list") return Fail("unknown command " + command);
  if (!readerCommand && options.logRtf) return Fail("--log-rtf is for commands that talk to a reader");
  if (command == "des") return RunDesCommand(options.arguments, std::cout, std::cerr);
  if (command == "list") {
    if (!options.arguments.empty()) return Fail("list takes no arguments");
    for (const auto& port : tw::ListSerialPorts()) std::cout << port << '\n';
    for (const auto& reader : ListPcscDeviceNames()) std::cout << reader << '\n';
    return kExitOk;
  }

  // Arguments are checked before any device is touched.
  TerminalRequestParse terminal;
  RegistersRequestParse registers;
  if (command == "send" || command == "macro") {
    terminal = ParseTerminalRequest(command, options.arguments);
    if (!terminal.error.empty()) return Fail(terminal.error);
  } else if (command == "registers") {
    registers = ParseRegistersRequest(options.arguments);
    if (!registers.error.empty()) return Fail(registers.error);
  } else if (command == "upload") {
    if (const std::string error = CheckUploadArguments(options.arguments); !error.empty()) return Fail(error);
  } else if (!options.arguments.empty()) {
    return Fail(command + " takes no arguments");
  }

  tw::LogDocument log;
  int result = kExitOk;
  if (options.pcscReader) {
    if (command == "identify") {
      result = RunPcscIdentify(*options.pcscReader, std::cout, std::cerr);
    } else if (command == "send" || command == "macro") {
      result = RunPcscTerminal(*options.pcscReader, terminal.request, log, std::cout, std::cerr);
    } else {
      std::cerr << "tagwright-cli: " << command << " is for serial readers\n";
      return kExitUsage;
    }
  } else {
    CliSession session;
    if (command == "registers") {
      result = RunRegisters(options, registers.request, session, log, std::cout, std::cerr);
    } else if (const int opened = session.open(options, std::cerr); opened != kExitOk) {
      result = opened;
    } else if (command == "identify") {
      result = RunIdentify(session, std::cout);
    } else if (command == "stations") {
      result = RunStations(session, std::cout);
    } else if (command == "upload") {
      result = RunUploadCommand(session, options.arguments, std::cout, std::cerr);
    } else {
      SerialTerminalLink link(session, options.trace, std::cerr);
      result = RunTerminal(link, terminal.request, log, std::cout, std::cerr);
    }
  }

  if (options.logRtf && !log.SaveRtf(*options.logRtf)) {
    std::cerr << "tagwright-cli: cannot write the log to " << *options.logRtf << '\n';
    if (result == kExitOk) result = kExitUsage;
  }
  return result;
}
