#include "cli/commands/CliCommand.h"

#include <array>

namespace tw::cli {

int CommandContext::OpenReader() const {
  if (options.pcscReader) return session.OpenPcsc(*options.pcscReader, err);
  return session.Open(options, err);
}

std::span<const CliCommand* const> CliCommands() {
  static const std::array<const CliCommand*, 12> kRows{
      &IdentifyCommand(), &StationsCommand(), &SendCommand(),       &MacroCommand(), &RegistersCommand(),
      &PageCommand(),     &MifareDumpCommand(), &DesfireCommand(), &UploadCommand(), &UpdateFirmwareCommand(), &ListCommand(),  &DesCommand()};
  return kRows;
}

const CliCommand* FindCliCommand(std::string_view name) {
  for (const CliCommand* command : CliCommands()) {
    if (command->name == name) return command;
  }
  return nullptr;
}

std::string KeepArguments(const std::vector<std::string>& arguments, std::any& parsed) {
  parsed = arguments;
  return {};
}

}  // namespace tw::cli
