#include "terminal/MacroRunner.h"

#include <utility>

namespace tw {

MacroStepResult MacroRunner::Start(std::vector<std::string> lines, const LineOptions& options) {
  lines_ = std::move(lines);
  position_ = -1;
  if (lines_.empty()) return {};
  position_ = 0;
  MacroStepResult result = Take(options);
  // The reopen after a reset refreshes the Terminal, which ends a macro that has just begun.
  if (result.action == MacroAction::Reset) position_ = -1;
  return result;
}

MacroStepResult MacroRunner::Step(bool loop, const LineOptions& options) {
  if (!IsRunning()) return {};
  ++position_;
  if (static_cast<std::size_t>(position_) >= lines_.size()) {
    if (!loop) {
      position_ = -1;
      return {};
    }
    position_ = 0;
  }
  return Take(options);
}

MacroStepResult MacroRunner::Take(const LineOptions& options) {
  MacroStepResult result;
  result.line = PrepareLine(lines_[static_cast<std::size_t>(position_)], options);
  const bool reset = !result.line.IsSystemCommand() && result.line.IsReset();
  result.action = reset ? MacroAction::Reset : MacroAction::Pending;
  return result;
}

}  // namespace tw
