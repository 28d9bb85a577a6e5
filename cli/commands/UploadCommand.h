// tagwright-cli upload: sends an encrypted firmware file (.efw) to a reader that already runs
// its bootloader.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliSession.h"

namespace tw::cli {

inline constexpr int kExitUploadFailed = 1;

// args are the words after "upload": FILE [--password-file F] [--keep-eeprom]
//  - the password is the first line of F, or is asked on the terminal (/dev/tty) without
//    echo; it is never printed, and its key is wiped once the upload is prepared;
//  - --keep-eeprom leaves the reader's EEPROM data alone (the first frame carries 06h);
//    by default program memory and EEPROM data are written (07h), as the firmware page does;
//  - progress goes to `err`, the bootloader's final verdict ("Upload complete!", ...) to `out`.
// Exit codes: 0 only for "Upload complete!"; 2 usage or a password longer than 16
// characters; 3 "Reader does not respond!"; 1 any other failure (file, password, verdict).
int RunUploadCommand(CliSession& session, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err);

// The usage error in `args` ("upload needs a firmware FILE", ...), or empty when they are well
// formed; lets the caller refuse bad arguments before it opens the device.
std::string CheckUploadArguments(const std::vector<std::string>& args);

}  // namespace tw::cli
