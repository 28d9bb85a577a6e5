/*
 * Declares the stations command. It opens the serial reader, asks ScanStationIds which station IDs
 * answer, and prints them one per line, or stores them as a "stations" array in the JSON document.
 */
#include <ostream>

#include "cli/commands/CliCommand.h"

namespace tw::cli {
namespace {

int RunStations(CliSession& session, std::ostream& out, JsonReport* json) {
  const auto ids = ScanStationIds(session.SerialPort());
  if (json != nullptr) {
    Json& stations = json->Document()["stations"] = Json::array();
    // Cast to int so each ID is written as a decimal number.
    for (const auto id : ids) stations.push_back(static_cast<int>(id));
    return kExitOk;
  }
  for (const auto id : ids) out << static_cast<int>(id) << '\n';
  return kExitOk;
}

}  // namespace

const CliCommand& StationsCommand() {
  static const CliCommand kRow{
      "stations", ReaderUse::Serial,
      [](const std::vector<std::string>& arguments, std::any&) -> std::string {
        // Any word after "stations" is a usage error.
        return arguments.empty() ? "" : "stations takes no arguments";
      },
      [](const std::any&, CommandContext& context) {
        // A failed open returns its exit code unchanged, and no scan is made.
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        return RunStations(context.session, context.out, context.json);
      },
      R"usage(  stations               list the station IDs that answer on the line
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
