// tagwright-cli commands on a serial reader: identify, stations, send.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "CliSession.h"

namespace tw::cli {

int RunIdentify(CliSession& session, std::ostream& out);
int RunStations(CliSession& session, std::ostream& out);
// Each line is "command" or "command:data" (a command name or raw code, data in hex, blanks
// ignored). Exit 3 when any command got no answer.
int RunSend(CliSession& session, const std::vector<std::string>& lines, std::ostream& out,
            std::ostream& err);

// Command data in the port's framing: hex text in ASCII framing, counted bytes in binary.
DataBuffer CommandData(bool binary, const std::string& hexText);
// An answer as the CLI prints it: ASCII text, or hex bytes with "[SS] " for a status byte;
// nullopt when nothing arrived. Takes the reader's last status.
std::optional<std::string> FormatAnswer(Reader* reader, const DataBuffer& answer);

}  // namespace tw::cli
