// Secrets and answers the command line takes from a file or from the user's terminal: a
// firmware password, a bootloader PIN, a yes/no confirmation. Secrets are never echoed and live
// only in SecretText buffers.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/FirmwareLogic.h"

namespace tw::cli {

// The first line of the regular file `path` (a CR before the LF is dropped), read no further
// than `maxLength` characters and its line end. Empty on success, else the reason for the user,
// naming the file as `what` ("password file"). A file that other users can read gets a warning
// on `err`. A line longer than `maxLength` sets `overlong`.
std::string ReadSecretFile(const std::string& path, std::string_view what, std::size_t maxLength,
                           SecretText& secret, bool& overlong, std::ostream& err);

// Asks on the controlling terminal (/dev/tty) without echo. False when there is no terminal.
bool ReadSecretFromTerminal(std::string_view prompt, SecretText& secret);

// Asks a yes/no question on the controlling terminal; No unless the answer begins with y or Y.
// Nothing when there is no terminal.
std::optional<bool> AskYesNoOnTerminal(std::string_view question);

}  // namespace tw::cli
