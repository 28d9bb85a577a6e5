// One command of tagwright-cli run to its end: on the one device the options name, or, with
// --port given more than once, on every one of those readers at once.
#pragma once

#include <any>
#include <iosfwd>

#include "cli/CliOptions.h"
#include "cli/JsonReport.h"
#include "cli/commands/CliCommand.h"

namespace tw::cli {

// Runs `command` with its own session and log on the device `options` names and saves the log
// (--log-rtf). With `document` the command reports into it (--json) and writes no text to
// `out`; `err` still gets every error. Returns the exit code.
int RunCommandOnce(const CliCommand& command, const std::any& arguments, const CliOptions& options,
                   std::ostream& out, std::ostream& err, Json* document);

// Runs `command` on every port of options.ports in parallel, each with its own session. Text
// output: every line of stdout and stderr starts with "PORT: ". --json: one array on `out`,
// a document per port in the order the ports were given. A reader that fails does not stop
// the others. Returns the worst exit code of the runs (WorseExitCode).
int RunCommandOnPorts(const CliCommand& command, const std::any& arguments, const CliOptions& options,
                      std::ostream& out, std::ostream& err);

// Of two exit codes the one that says the worse: a usage error (2) before a reader that could
// not be opened or has gone (4), not initialised (5), an incomplete upload (1), no answer (3),
// a page error (6), an expectation not met (7), success (0).
int WorseExitCode(int a, int b);

// Prints `document` (or the array) as JSON; text that is not UTF-8 is replaced, never thrown.
void PrintJson(const Json& document, std::ostream& out);

}  // namespace tw::cli
