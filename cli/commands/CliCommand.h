// One row of tagwright-cli's command table: the command's name, whether it talks to a reader,
// how its words are checked, how it runs, and its lines of the help text. main() finds the row
// and runs it; nothing else dispatches on command names.
#pragma once

#include <any>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/JsonReport.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

enum class ReaderUse {
  None,          // works without a device (--log-rtf is refused)
  Serial,        // a serial reader only (--pcsc is refused)
  SerialOrPcsc,  // a serial or a PC/SC reader
};

// What a command runs with. The device is not open yet: the command opens it with OpenReader()
// when it is ready to, so that it can check its own input (a file to load) first.
struct CommandContext {
  const CliOptions& options;
  CliSession& session;
  LogDocument& log;
  std::ostream& out;
  std::ostream& err;
  // --json: the command reports into this document instead of printing text on out.
  JsonReport* json = nullptr;

  // Opens the device the options name; reports a failure on err and returns its exit code.
  int OpenReader() const;
};

struct CliCommand {
  std::string_view name;
  ReaderUse reader;
  // Checks the words after the command before any device is touched, keeping what the run
  // needs in `parsed`. Returns the usage error, or an empty text.
  std::string (*parse)(const std::vector<std::string>& arguments, std::any& parsed);
  int (*run)(const std::any& parsed, CommandContext& context);
  // The command's lines of the help text's "Commands:" list.
  std::string_view usage;
  // It takes --json, and several --port to run on every reader at once.
  bool automation = false;
};

// The rows in the order the help text lists them.
std::span<const CliCommand* const> CliCommands();
// Null for a name no row has.
const CliCommand* FindCliCommand(std::string_view name);

// The commands, one row each (commands/<Name>Command.cpp).
const CliCommand& IdentifyCommand();
const CliCommand& StationsCommand();
const CliCommand& SendCommand();
const CliCommand& MacroCommand();
const CliCommand& RegistersCommand();
const CliCommand& UploadCommand();
const CliCommand& UpdateFirmwareCommand();
const CliCommand& ListCommand();
const CliCommand& DesCommand();
const CliCommand& PageCommand();
const CliCommand& MifareDumpCommand();
const CliCommand& DesfireCommand();

// A parse that keeps the words for the run to check.
std::string KeepArguments(const std::vector<std::string>& arguments, std::any& parsed);

}  // namespace tw::cli
