// tagwright-cli registers: the register page of the open serial reader.
//
//   registers [list]                      every register (see RegisterListing.h)
//   registers set NAME=HEX... [--high-baud]
//   registers defaults [--high-baud]      the family's factory values
//   registers save FILE                   the "[Register]" section of a settings file
//   registers load FILE [--high-baud]     read the section, then write it as set does
//
// set, defaults and load write as Apply Settings does: every register of the family is
// written, then the reader is reset, the line closed and opened again with an automatic scan
// (the reader may now run another rate, framing or station ID). Nothing is asked: a baud rate
// above 115200 is refused unless --high-baud is given, because a serial reader cannot be
// reached at such rates any more. After the reopen the registers are read back; a register
// that does not hold what was written is reported.
//
// A register whose read failed has no value: `registers` shows it as "??", and set, defaults,
// load and save are refused while any register they would write has no value (set and load
// give values to the registers they name). Nothing is written and no file is replaced then.
//
// Exit codes: 0 ok; 2 usage (unknown register, bad value, refused baud rate, file error, a
// reader without register table); 3 a register that could not be read, or that did not take
// its value; 4 and 5 the reader could not be opened (again).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/CliSession.h"
#include "cli/JsonReport.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

struct RegistersRequest {
  enum class Action { List, Set, Defaults, Save, Load };
  Action action = Action::List;
  std::vector<std::string> assignments;  // set: the NAME=HEX words
  std::string file;                      // save, load
  bool highBaud = false;
};

struct RegistersRequestParse {
  RegistersRequest request;
  std::string error;  // non-empty: a usage error
};

// The words after "registers".
RegistersRequestParse ParseRegistersRequest(const std::vector<std::string>& arguments);

// Opens the session with `options` (a file to load is read first, so that a bad file never
// touches the reader), then runs the request. The byte trace goes to the log, and to `err`
// with --trace.
// With `json` the results go into its document instead of out: list as AddRegisters adds them
// after "reader", "family_code" and "line"; set, defaults and load: "line" (the line settings
// after the reopen) and "mismatches" (register, address, written, read); save: "file".
int RunRegisters(const CliOptions& options, const RegistersRequest& request, CliSession& session,
                 LogDocument& log, std::ostream& out, std::ostream& err, JsonReport* json = nullptr);

}  // namespace tw::cli
