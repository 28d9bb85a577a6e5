// tagwright-cli send and macro: Terminal lines and macros on any TerminalLink.
//
//   send [--macro-file PATH] LINE...
//   macro NAME [--macro-file PATH] [--loop N]
//
// Options may stand anywhere among the words; a word beginning with "--" is always an option.
// The macro file is "Tagwright.mac" in the working directory unless named. NAME is a macro key
// ("Folder:Name"), with or without the double quotes the Terminal puts around it. --loop N runs
// the macro N times over; 0 runs it until Ctrl+C.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliSession.h"
#include "cli/TerminalLink.h"
#include "terminal/LogDocument.h"
#include "terminal/MacroFile.h"

namespace tw::cli {

struct TerminalRequest {
  std::vector<std::string> lines;  // send
  std::string macro;               // macro: the key; empty for send
  int passes = 1;
  std::filesystem::path macroFile{kMacroFileName};
};

struct TerminalRequestParse {
  TerminalRequest request;
  std::string error;  // non-empty: a usage error
};

// `command` is "send" or "macro"; `arguments` the words after it.
TerminalRequestParse ParseTerminalRequest(const std::string& command,
                                          const std::vector<std::string>& arguments);

// Runs the lines or the macro; returns the exit code (see CliTerminal::ExitCode; 2 for a macro
// the file does not hold). Ctrl+C stops after the current exchange.
int RunTerminal(TerminalLink& link, const TerminalRequest& request, LogDocument& log,
                std::ostream& out, std::ostream& err);

// Runs the request on an open session: a serial reader (the byte trace also to `err` with
// `trace`) or a PC/SC reader.
int RunTerminalOnSession(CliSession& session, bool trace, const TerminalRequest& request,
                         LogDocument& log, std::ostream& out, std::ostream& err);

}  // namespace tw::cli
