// tagwright-cli update-firmware: the Firmware page's whole Start Update on the command line,
// for a reader that runs its firmware (activated with the PIN) or already its bootloader.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliSession.h"

namespace tw::cli {

// args are the words after "update-firmware": FILE [--password-file F] [--pin-file F]
// [--no-eeprom] [--yes]
//  - the password is the first line of F, or asked on the terminal without echo;
//  - the PIN is the first line of its file, or asked on the terminal (an empty answer keeps the
//    built-in preset), or the preset when there is no terminal;
//  - without --yes the update is confirmed on the terminal, and refused without one;
//  - the page's messages go to `err`, the final verdict to `out`; progress on `err` as a bar
//    when `err` is a terminal, else one percentage line per 10 %.
// Exit codes: 0 only for "Upload complete!"; 2 usage, or no terminal to confirm; 3 "Reader does
// not respond!"; 1 any other failure.
int RunUpdateFirmwareCommand(CliSession& session, const std::vector<std::string>& args, std::ostream& out,
                             std::ostream& err, bool errIsTerminal);

std::string CheckUpdateFirmwareArguments(const std::vector<std::string>& args);

}  // namespace tw::cli
