#include "cli/CliTerminal.h"

#include <ostream>
#include <utility>

#include "cli/CliOptions.h"
#include "cli/StopSignal.h"
#include "readerlib/ReaderApi.h"
#include "session/LogSink.h"
#include "terminal/SystemCommand.h"

namespace tw::cli {

CliTerminal::CliTerminal(TerminalLink& link, LogDocument& log, std::ostream& out, std::ostream& err)
    : link_(link), log_(log), out_(out), err_(err) {}

LineOptions CliTerminal::Options() const {
  LineOptions options;
  // Asked per line: a reset may have brought the reader back in the other framing.
  options.binary = link_.CountedData();
  options.isKnownCommand = [this](std::string_view name) {
    // A table name the family does not spell stays a name (the library then sends nothing)
    // rather than turning into a raw code with its blanks removed.
    return link_.IsKnownCommand(name) || LookupCommand(name) != 0;
  };
  return options;
}

void CliTerminal::RunLine(std::string_view line) {
  if (finished_) return;
  if (StopSignal::Requested()) {
    finished_ = true;
    return;
  }
  switch (ClassifyLine(line)) {
    case LineKind::Empty:
      return;
    case LineKind::SystemCommand:
      RunSystemCommand(line);
      return;
    case LineKind::MacroCall: {
      const std::string key = *MacroCallKey(line);
      const auto macro = macros_.find(key);
      if (macro == macros_.end()) {
        err_ << "No macro \"" << key << "\" in the macro file.\n";
        Fail(kExitUsage);
        return;
      }
      RunMacro(macro->second, 1);
      return;
    }
    case LineKind::Command:
      break;
  }
  const ParsedLine parsed = ParseCommandLine(line, Options());
  TakeRemark(parsed);
  if (parsed.IsReset()) {
    Reset();
  } else {
    Handle(parsed);
  }
}

void CliTerminal::RunMacro(std::vector<std::string> lines, int passes) {
  if (finished_ || lines.empty()) return;
  const int lastLine = static_cast<int>(lines.size()) - 1;
  const bool forever = passes <= 0;
  int passesLeft = passes;
  MacroRunner runner;
  const auto next = [&] {
    const bool loop = forever || passesLeft > 1;
    if (runner.Position() == lastLine && loop && !forever) --passesLeft;
    return runner.Step(loop, Options());
  };

  MacroStepResult step = runner.Start(std::move(lines), Options());
  while (step.action != MacroAction::Ended) {
    TakeRemark(step.line);
    if (step.action == MacroAction::Reset) {
      Reset();
      // A reset as the first line ends the macro, as the reopen does in the Terminal.
      if (finished_ || !runner.IsRunning()) return;
      step = next();
      continue;
    }
    Handle(step.line);
    if (finished_) return;
    if (!StopSignal::Wait(kTick)) {
      finished_ = true;
      return;
    }
    step = next();
  }
}

void CliTerminal::Handle(const ParsedLine& line) {
  if (line.IsSystemCommand()) {
    RunSystemCommand(line.command);
  } else if (line.IsEmpty()) {
    // A line that was only a remark sends nothing; the Terminal polls the reader instead.
    IdlePoll();
  } else if (!line.FitsDataBuffer()) {
    log_.AppendLog(kDataTooLong, kLogRed);
    err_ << kDataTooLong << '\n';
    Fail(kExitUsage);
  } else {
    Exchange(line);
  }
}

void CliTerminal::RunSystemCommand(std::string_view line) {
  const SystemCommand command = ParseSystemCommand(line);
  switch (command.kind) {
    case SystemCommandKind::ClearView:
      log_.ClearLog();
      break;
    case SystemCommandKind::Sleep:
      if (!StopSignal::Wait(std::chrono::milliseconds(command.sleepMilliseconds))) finished_ = true;
      break;
    case SystemCommandKind::Message:
      out_ << command.argument << std::endl;
      break;
    case SystemCommandKind::LogView:
      // A file that cannot be written is skipped without a word, as in the Terminal.
      log_.SaveLogText(command.argument);
      break;
    case SystemCommandKind::Unknown:
      log_.AppendLog(kUnknownSystemCommand, kLogRed);
      err_ << kUnknownSystemCommand << " (" << line << ")\n";
      Fail(kExitUsage);
      break;
  }
}

void CliTerminal::Exchange(const ParsedLine& line) {
  const LinkReply reply = link_.Exchange(line, log_);
  if (EndIfDeviceGone()) return;
  if (reply.shown) {
    out_ << *reply.shown << std::endl;
  } else {
    err_ << reply.problem << '\n';
    Fail(reply.exitCode);
  }
}

void CliTerminal::IdlePoll() {
  if (const auto shown = link_.IdlePoll(log_)) out_ << *shown << std::endl;
  EndIfDeviceGone();
}

bool CliTerminal::EndIfDeviceGone() {
  if (!link_.DeviceGone()) return false;
  log_.AppendLog(kDeviceGone, kLogRed);
  err_ << kDeviceGone << '\n';
  exitCode_ = kExitCannotOpen;
  finished_ = true;
  return true;
}

void CliTerminal::Reset() {
  const int result = link_.ResetAndReconnect(err_);
  if (result != kExitOk) {
    exitCode_ = result;
    finished_ = true;
  }
}

void CliTerminal::Fail(int code) {
  if (exitCode_ == kExitOk) exitCode_ = code;
}

void CliTerminal::TakeRemark(const ParsedLine& line) {
  if (line.remark) log_.SetPendingRemark(*line.remark);
}

}  // namespace tw::cli
