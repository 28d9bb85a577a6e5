// The Terminal without its window: runs typed lines and macros against a TerminalLink,
// writes the session's log, and prints what the window would show.
//
// A line is handled as "Send Data" handles it with the Log Timing and Debug Output boxes
// checked: "::" lines are system commands, a quoted name runs a macro, "x" or "reset" without
// data resets and reopens the reader, anything else is parsed (remarks, "<CR>", raw codes)
// and sent. Answers go to stdout one per line and "::msg" texts to stdout; problems go to
// stderr. "::logview FILE" appends the log's text to FILE (silently skipped when the file
// cannot be written) and "::clearview" empties the log.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/TerminalLink.h"
#include "terminal/LogDocument.h"
#include "terminal/MacroRunner.h"
#include "terminal/MacroTable.h"

namespace tw::cli {

class CliTerminal {
 public:
  // Macro lines are sent one per tick of the Terminal's timer.
  static constexpr std::chrono::milliseconds kTick{10};

  CliTerminal(TerminalLink& link, LogDocument& log, std::ostream& out, std::ostream& err);

  // The macros that quoted names call.
  void SetMacroTable(MacroTable table) { macros_ = std::move(table); }

  void RunLine(std::string_view line);

  // Runs the macro `passes` times over (0: until stopped), as with the Loop box checked for
  // more than one pass. A reset in the middle resets and reopens the reader and goes on; a
  // reset as the first line ends the macro after the reset.
  void RunMacro(std::vector<std::string> lines, int passes);

  // True once the run cannot go on: the reader could not be reopened, or a stop signal came.
  bool Finished() const { return finished_; }
  // 0 when every line went through; else the first failure's exit code (a failed reopen
  // or a device that has gone overrides it): 2 an unknown system command, macro or oversized
  // data, 3 no answer, 4 a device that has gone, 4 and 5 a reader that could not be reopened.
  int ExitCode() const { return exitCode_; }

 private:
  LineOptions Options() const;
  void Handle(const ParsedLine& line);
  void RunSystemCommand(std::string_view line);
  void Exchange(const ParsedLine& line);
  void IdlePoll();
  void Reset();
  // Ends the run once the link's device has gone; true then.
  bool EndIfDeviceGone();
  void Fail(int code);
  void TakeRemark(const ParsedLine& line);

  TerminalLink& link_;
  LogDocument& log_;
  std::ostream& out_;
  std::ostream& err_;
  MacroTable macros_;
  bool finished_ = false;
  int exitCode_ = 0;
};

}  // namespace tw::cli
