// tagwright-cli des: the DES / triple-DES calculator on the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tw::cli {

// args are the words after "des": [--ecb] [--decrypt] KEY DATA..., or --rate KEY
//  - KEY: up to 32 hex digits; up to 16 are left-padded with "0" to 16 (DES), more to 32
//    (two-key triple DES);
//  - DATA: hex digits, blanks ignored (several words are joined), right-padded with "0" to
//    whole 8-byte blocks; no digits at all means one zero block;
//  - CBC with a zero initial vector unless --ecb; --decrypt deciphers.
// Prints the result as upper-case hex, or with --rate the ratings of the key's halves as the
// DES tool window shows them ("L: WEAK" / "R: N/A"), and returns 0; a usage or input error
// goes to err and returns 2.
int RunDesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tw::cli
