// Stepping through a macro's lines: which line the Terminal handles next.
//
// The runner decides, the caller acts: it sends a pending command, runs a "::" line through the
// system-command runner, or resets and reopens the reader. One line is handled per Terminal
// tick; the caller calls Step after each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "terminal/TerminalLine.h"

namespace tw {

enum class MacroAction {
  // `line` is now the pending command (a "::" line kept whole, or a parsed command; it may be
  // empty, e.g. a line that is only a remark). The next tick handles it, then calls Step.
  Pending,
  // `line` is "x" or "reset" without data: reset and reopen the reader instead of sending it.
  // If the runner is still running afterwards, call Step again at once (the reopen must not
  // stop the runner: keep a copy across it and assign it back). A macro whose first line is a
  // reset is already over when Start returns.
  Reset,
  // The macro is over (or never started): no pending command.
  Ended,
};

struct MacroStepResult {
  MacroAction action = MacroAction::Ended;
  // When it holds a remark, that becomes the log's pending remark.
  ParsedLine line;
};

class MacroRunner {
 public:
  // Starts at the first line. A macro without lines does not start.
  MacroStepResult Start(std::vector<std::string> lines, const LineOptions& options);

  // Moves to the next line; at the end the macro starts over when `loop` is set, else it ends.
  // Resets in a row are bounded: the first line of a running macro is never a reset.
  MacroStepResult Step(bool loop, const LineOptions& options);

  // Ends the macro (the Stop button, clearing the Loop box, a reopen of the reader).
  void Stop() { position_ = -1; }

  bool IsRunning() const { return position_ >= 0; }
  // Index of the current line; -1 when no macro runs.
  int Position() const { return position_; }
  // The current line is the macro's last.
  bool AtLastLine() const { return IsRunning() && static_cast<std::size_t>(position_) + 1 >= lines_.size(); }

 private:
  MacroStepResult Take(const LineOptions& options);

  std::vector<std::string> lines_;
  int position_ = -1;
};

}  // namespace tw
