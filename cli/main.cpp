// tagwright-cli: the reader library from the command line, for scripts and automation.
#include <any>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/CommandRun.h"
#include "cli/commands/CliCommand.h"
#include "sim/CardTypes.h"
#include "terminal/LogDocument.h"

namespace {

// The first half of the help text, up to the "Commands:" heading. Usage() replaces the "{card
// types}" marker with the simulator's card list. It then appends each command's row and finally
// kUsageEnd.
constexpr const char* kUsageStart = R"usage(Usage: tagwright-cli [DEVICE] [OPEN OPTIONS] COMMAND [ARGUMENTS]

Device (name one):
  --port PATH            serial device, e.g. /dev/ttyUSB0 (or COMn = /dev/ttyS(n-1));
                         given more than once (identify, stations, send, macro, registers,
                         page), the command runs on every reader at once, each line of its
                         output starting with "PORT: ", and the exit code is the worst of
                         them (2, 4, 5, 1, 3, 6, 7, 0 from worst to best)
  --simulate [FAMILY]    built-in simulated reader on a pseudo-terminal; FAMILY is its
                         version text (default "Plenivox 1.1")
  --card TYPE[:UID]      with --simulate: the card in its field (default: none); a bare UID
                         is a classic1k card. TYPE is one of:
                         {card types}
  --card-file FILE       with --simulate: the card's memory is kept in FILE, read at the start
                         and written back after every change (a missing FILE starts a fresh
                         card of the --card type, classic1k by default)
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
  --settings FILE        (page) load the card pages' sections of a settings file first
  --yes                  (page) answer every question Yes
  --json                 (identify, stations, list, registers, send, macro, page) print one
                         JSON document instead of text (an array of them, one per port,
                         with several --port); errors still go to stderr as well

Commands:
)usage";

// Appended after the last command's row, so the examples and the exit-code list always close the
// help text.
constexpr const char* kUsageEnd = R"usage(
Examples:
  tagwright-cli --simulate send "(check)version" "read register:0A" "::msg done"
  tagwright-cli --port /dev/ttyUSB0 --log-rtf run.rtf macro "Tests:Read" --loop 10
  tagwright-cli --simulate "Zwyn 2.0" registers set "Station ID=02" "Baud Rate=04" Protocol=1
  tagwright-cli --simulate page Ticketing Sector=01 KeyType=0 login Block=05 ValueBlockData=FF write read
  tagwright-cli --port /dev/ttyUSB0 --port /dev/ttyUSB1 --json macro "Tests:Read"

Exit codes: 0 ok, 2 usage, 3 no answer, 4 "Can not open communication device!" or
            "The communication device is gone!", 5 "Can not initialize reader!", 6 a card
            page logged an error, 7 an "::expect" check not met (send, macro), 1 a firmware
            upload that did not complete
)usage";

// The help text: the options, each command's row, the examples and exit codes.
std::string Usage() {
  // The copy is edited in place; the constexpr text itself stays untouched for the next call.
  std::string usage = kUsageStart;
  // The card types come from the simulator's table, so a new card is listed without a second edit.
  constexpr std::string_view kCardTypes = "{card types}";
  // The marker must stay in kUsageStart. Without it, find gives npos and std::string::replace
  // throws std::out_of_range.
  usage.replace(usage.find(kCardTypes), kCardTypes.size(), tw::sim::cardTypeNames());
  // Rows are joined with nothing between them, so each command's usage text must carry its own
  // line ends. They appear in the order CliCommands() gives.
  for (const tw::cli::CliCommand* command : tw::cli::CliCommands()) usage += command->usage;
  return usage + kUsageEnd;
}

// Each usage error prints the reason, a blank line and the whole help to stderr, and gives
// kExitUsage. main returns that value straight away.
int Fail(const std::string& message) {
  std::cerr << "tagwright-cli: " << message << "\n\n" << Usage();
  return tw::cli::kExitUsage;
}

}  // namespace

// Checks run from the cheapest to the costliest: command-line syntax, then option combinations,
// then the command's own arguments, and only then a device is opened.
int main(int argc, char** argv) {
  using namespace tw::cli;
  // argv[0], the program name, is left out; the parser sees only the words typed after it.
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ParseResult parsed = ParseCommandLine(words);
  if (!parsed.error.empty()) return Fail(parsed.error);
  const CliOptions& options = parsed.options;
  // Asked-for help goes to stdout with kExitOk. A missing command prints the same text to stderr
  // with kExitUsage, so a script can tell the two apart.
  if (options.help || options.command == "help") {
    std::cout << Usage();
    return kExitOk;
  }
  if (options.command.empty()) {
    std::cerr << Usage();
    return kExitUsage;
  }

  const CliCommand* command = FindCliCommand(options.command);
  if (command == nullptr) return Fail("unknown command " + options.command);
  // Commands whose ReaderUse is None never open a device, so there is no session log for --log-rtf
  // to save.
  const bool readerCommand = command->reader != ReaderUse::None;
  if (!readerCommand && options.logRtf) return Fail("--log-rtf is for commands that talk to a reader");
  // These two options are tested against the literal name "page", not against a flag of the
  // command's table entry.
  if (options.command != "page" && (options.settingsFile || options.assumeYes)) {
    return Fail("--settings and --yes are for the page command");
  }
  const bool severalPorts = options.ports.size() > 1;
  // The automation flag is what allows --json. With several ports, a command also needs to use a
  // reader, as the check below requires.
  if (options.json && !command->automation) {
    return Fail("--json is for identify, stations, list, registers, send, macro and page");
  }
  if (severalPorts && (!command->automation || !readerCommand)) {
    return Fail("--port more than once is for identify, stations, registers, send, macro and page");
  }
  // One RTF file holds the log of a single session, so several ports together with --log-rtf are
  // refused.
  if (severalPorts && options.logRtf) return Fail("--log-rtf takes the log of one reader: name one --port");

  // Arguments are checked before any device is touched.
  std::any arguments;
  // parse turns the words after the command into its own form inside the std::any, which is handed
  // unchanged to the run functions. A non-empty text is a usage error, met before any device is
  // touched.
  if (const std::string error = command->parse(options.arguments, arguments); !error.empty()) return Fail(error);
  // Unlike Fail, this prints only the reason, without the help text, and still exits with
  // kExitUsage.
  if (options.pcscReader && command->reader == ReaderUse::Serial) {
    std::cerr << "tagwright-cli: " << options.command << " is for serial readers\n";
    return kExitUsage;
  }

  // The multi-port runner gets the options, --json included, and produces all output itself. main
  // adds nothing after it.
  if (severalPorts) return RunCommandOnPorts(*command, arguments, options, std::cout, std::cerr);
  // Text mode passes no JSON document, so the command writes plain text only.
  if (!options.json) return RunCommandOnce(*command, arguments, options, std::cout, std::cerr, nullptr);
  Json document;
  // The document is printed after the command returns, whatever its result. A failed run therefore
  // still leaves JSON on stdout, and the exit code stays the command's own.
  const int result = RunCommandOnce(*command, arguments, options, std::cout, std::cerr, &document);
  PrintJson(document, std::cout);
  return result;
}
