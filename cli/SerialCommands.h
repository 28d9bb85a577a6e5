// tagwright-cli commands on a serial reader: identify and stations; the answer format that
// send and macro print.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "cli/CliSession.h"

namespace tw::cli {

int RunIdentify(CliSession& session, std::ostream& out);
int RunStations(CliSession& session, std::ostream& out);

// An answer as the CLI prints it: ASCII text, or hex bytes with "[SS] " first for a status
// byte (kNoStatus: none); nothing when nothing arrived. A status byte alone is an answer.
std::optional<std::string> FormatAnswer(bool binary, std::uint8_t status, const DataBuffer& answer);

}  // namespace tw::cli
