/*
 * Runs the send and macro commands through TerminalLogic on the CLI session. ParseTerminalRequest
 * turns the words into a TerminalRequest. RunTerminal loads the macro file, builds a
 * ConsoleTerminal and gives it either the lines or one macro. ConsoleTerminal is the engine's
 * host: it calls SendData and Tick until the engine is idle, and the engine calls it back with
 * answers, traces and failures, which go to stdout, stderr or the JSON report.
 * SessionTerminalConnection forwards reader calls to the session's ConnectionManager and keeps a
 * failed reopen until ConsoleTerminal collects it after each step.
 */
#include "cli/commands/TerminalCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <utility>

#include "cli/CliOptions.h"
#include "cli/StopSignal.h"
#include "readerlib/InputFile.h"
#include "session/ConnectionManager.h"
#include "terminal/MacroFile.h"
#include "terminal/SystemCommand.h"
#include "terminal/TerminalLine.h"

namespace tw::cli {

namespace {
// Enough passes to be told from "forever" by no one, small enough to stay a plain int.
constexpr long kMaxPasses = 1000000000;
}  // namespace

TerminalRequestParse ParseTerminalRequest(const std::string& command,
                                          const std::vector<std::string>& arguments) {
  TerminalRequestParse result;
  TerminalRequest& request = result.request;
  const bool macro = command == "macro";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // Valid for both commands. An empty PATH is refused here, not when the file is opened.
    if (word == "--macro-file") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        result.error = "--macro-file needs a PATH";
        return result;
      }
      request.macroFile = arguments[++i];
    } else if (macro && word == "--loop") {
      // A missing number or one ParseNumber rejects is an error. The range check keeps the
      // static_cast to int below from overflowing.
      const auto passes = i + 1 < arguments.size() ? ParseNumber(arguments[i + 1]) : std::nullopt;
      if (!passes || *passes > kMaxPasses) {
        result.error = "--loop takes a number of passes (0: until Ctrl+C)";
        return result;
      }
      // 0 means loop until stopped, as the error text tells the user.
      request.passes = static_cast<int>(*passes);
      ++i;
    } else if (word.starts_with("--")) {
      // No reader command begins with "--": such a word is a misplaced or mistyped option.
      result.error = "unknown " + command + " option " + word;
      return result;
    } else if (macro) {
      // A second non-option word for macro is refused instead of being ignored.
      if (!request.macro.empty()) {
        result.error = "macro takes one NAME";
        return result;
      }
      // A word that MacroCallKey reads as a quoted call gives its key. Any other word is taken as
      // the name itself.
      const auto quoted = MacroCallKey(word);
      request.macro = quoted ? *quoted : word;
      if (request.macro.empty()) {
        result.error = "macro needs a NAME";
        return result;
      }
    } else {
      // For send, every word that is not an option is one Terminal line, kept in order.
      request.lines.push_back(word);
    }
  }
  // The error is set, but the partial request still comes back, so KeepTerminalRequest stores it
  // anyway.
  if (macro && request.macro.empty()) result.error = "macro needs a NAME";
  if (!macro && request.lines.empty()) result.error = "send needs at least one LINE";
  return result;
}

namespace {

// A macro library is hand-made text; even a stress file of 80 000 macros is some 30 MB. A file
// past this limit is refused rather than read into memory.
constexpr std::size_t kMacroFileMaxBytes = 64u * 1024u * 1024u;

// The macros of the request's file, or why they cannot be read. Only `send` may go without a
// macro file: a missing one then gives no macros.
std::optional<std::string> LoadMacros(const TerminalRequest& request, MacroTable& macros) {
  const std::string path = request.macroFile.string();
  // ReadInputFile refuses files larger than kMacroFileMaxBytes, so the limit holds before parsing
  // starts.
  const InputFile file = ReadInputFile(path, kMacroFileMaxBytes);
  if (file.ok()) {
    macros = ParseMacroText(file.bytes);
    return std::nullopt;
  }
  // Only a file that does not exist (ENOENT) counts as missing. An unreadable or oversized file is
  // always an error.
  const bool missing = file.status == InputFile::Status::kCannotOpen && file.error == ENOENT;
  // send with no macro file runs with an empty table. macro without its file falls through to the
  // error.
  if (missing && request.macro.empty()) return std::nullopt;
  return "The macro file cannot be used: " + InputFileProblem(file, path, "macro file");
}

}  // namespace

// The session's connection as the Terminal's engine sees it. A reset reopens the reader the
// way the CLI opens it (messages on stderr, a reader that does not answer is no reader) and
// then back in the Terminal's receive mode with the byte trace on.
class SessionTerminalConnection final : public ReaderConnection {
 public:
  SessionTerminalConnection(CliSession& session, std::ostream& err)
      : session_(session), manager_(session.Connection()), err_(err) {}

  // The exit code of a reopen that failed since the last call (kExitOk: none), and forgets it.
  int TakeReopenFailure() { return std::exchange(reopenFailure_, kExitOk); }
  // The Terminal's idle poll collects what has arrived without waiting for a whole answer;
  // its exchanges wait for whole answers on their own.
  void UseTerminalReceiveMode() {
    // Only a serial line has a receive mode and a byte trace. A PC/SC connection is left alone.
    if (manager_.DeviceType() != kDeviceSerial) return;
    manager_.SetReceiveMode(kReceiveCollect);
    SetDebugTrace(manager_.SerialReader(), 1);
  }

  bool IsOpen() const override { return manager_.IsOpen(); }
  std::int32_t DeviceType() const override { return manager_.DeviceType(); }
  const std::string& DeviceName() const override { return manager_.DeviceName(); }
  FirmwareFamily FamilyCode() const override { return manager_.FamilyCode(); }
  bool IsAscii() const override { return manager_.IsAscii(); }
  const std::string& VersionText() const override { return manager_.VersionText(); }
  const std::string& DeviceId() const override { return manager_.DeviceId(); }
  bool LineAlive() const override { return manager_.LineAlive(); }
  Reader* SerialReader() const override { return manager_.SerialReader(); }
  ReaderPort* SerialPort() const override { return manager_.SerialPort(); }
  PcscConnection* Pcsc() override { return manager_.Pcsc(); }
  int Send(std::string_view name, const DataBuffer& data) override { return manager_.Send(name, data); }
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    return manager_.Transceive(name, data, answer);
  }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    return manager_.PcscControl(code, data, answer, answerLength);
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    return manager_.PcscTransmit(apdu, answer, answerLength);
  }
  void ResetAndReconnect() override {
    // std::nullopt is passed through to the session's reset. err_ receives the reopen messages.
    const int result = session_.ResetAndReconnect(std::nullopt, err_);
    if (result == kExitOk) {
      UseTerminalReceiveMode();
    } else {
      // Kept rather than thrown: ConsoleTerminal::CheckReopen picks it up after the engine's call
      // returns and ends the run with it.
      reopenFailure_ = result;
    }
  }
  void SetReceiveMode(std::uint8_t mode) override { manager_.SetReceiveMode(mode); }

 private:
  CliSession& session_;
  ConnectionManager& manager_;
  std::ostream& err_;
  int reopenFailure_ = kExitOk;
};

namespace {

std::string StatusCode(long status) {
  char text[16];
  // Masked to 32 bits so a negative status prints as eight hex digits: -1 gives "FFFFFFFFh".
  std::snprintf(text, sizeof text, "%08lXh", static_cast<unsigned long>(status) & 0xFFFFFFFFul);
  return text;
}

}  // namespace

std::string PcscFailureText(long status) {
  return std::string(PcscFailureMessage(status)) + " (" + StatusCode(status) + ")";
}

ConsoleTerminal::ConsoleTerminal(CliSession& session, bool trace, LogDocument& log, std::ostream& out,
                                 std::ostream& err)
    : connection_(std::make_unique<SessionTerminalConnection>(session, err)),
      logic_(*connection_, log),
      trace_(trace),
      out_(out),
      err_(err) {
  // Set before Refresh and ApplyOptions, so the engine starts on a line that is already in collect
  // mode with tracing on.
  connection_->UseTerminalReceiveMode();
  // Registers this object for the engine's callbacks. The destructor clears it again.
  logic_.SetHost(this);
  logic_.Refresh();
  TerminalOptions options;
  options.logTiming = true;
  options.debugOutput = true;
  logic_.ApplyOptions(options);
}

// Detaches before the members go, so the engine no longer calls into this host.
ConsoleTerminal::~ConsoleTerminal() { logic_.SetHost(nullptr); }

void ConsoleTerminal::SetMacros(MacroTable table) { logic_.SetMacros(std::move(table)); }

void ConsoleTerminal::SetJson(JsonReport* json) {
  json_ = json;
  // Opens the exchange list before any line runs, because the callbacks below append to it.
  if (json_ != nullptr) json_->StartExchangeList();
}

void ConsoleTerminal::RunLine(std::string_view line) {
  if (finished_) return;
  // A stop request marks the run finished, so this line and every later one are skipped.
  if (StopSignal::Requested()) {
    finished_ = true;
    return;
  }
  // An unknown quoted macro is reported with a usage exit code, but the run is not finished: later
  // lines still run.
  if (const auto key = MacroCallKey(line); key && !logic_.Macros().contains(*key)) {
    Report("No macro \"" + *key + "\" in the macro file.", kExitUsage);
    return;
  }
  logic_.SetCommandLine(std::string(line));
  // Cleared before each step. FailureLogged uses it to tell whether a no-answer failure followed
  // an answer that was already printed.
  answerShown_ = false;
  logic_.SendData();
  // A reset inside SendData may have failed. That must be seen before ticking, or the engine would
  // keep working on a dead line.
  CheckReopen();
  TickUntilIdle();
}

void ConsoleTerminal::RunMacro(const std::string& key, int passes) {
  if (finished_) return;
  // A negative count is clamped to 0, which means endless. The engine loops whenever the count is
  // not 1, and MacroPassEnded decides when to stop.
  passes_ = std::max(passes, 0);
  passesDone_ = 0;
  TerminalOptions options = logic_.Options();
  options.loop = passes != 1;
  logic_.ApplyOptions(options);
  RunLine("\"" + key + "\"");
  // The loop option is turned off again once the run returns, so later lines on the same engine do
  // not loop.
  options.loop = false;
  logic_.ApplyOptions(options);
}

void ConsoleTerminal::TickUntilIdle() {
  // Runs while a macro, a pending answer or a sleep keeps the engine busy. Tick returns how long
  // to wait before the next tick.
  while (!finished_ && (logic_.MacroRunning() || logic_.HasPending() || logic_.Sleeping())) {
    answerShown_ = false;
    const std::chrono::milliseconds wait = logic_.Tick();
    CheckReopen();
    if (finished_) return;
    // A false result from StopSignal::Wait means a stop was requested during the wait.
    if (!StopSignal::Wait(wait)) finished_ = true;
  }
}

void ConsoleTerminal::CollectUntilQuiet(std::chrono::milliseconds quiet) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + quiet;
  while (!finished_ && Clock::now() < deadline) {
    answerShown_ = false;
    const std::chrono::milliseconds wait = logic_.Tick();
    CheckReopen();
    // Each shown answer pushes the deadline back. With a quiet time of 500 ms and an answer at 300
    // ms, collecting ends no earlier than 800 ms.
    if (answerShown_) deadline = Clock::now() + quiet;
    if (!finished_ && !StopSignal::Wait(wait)) finished_ = true;
  }
}

void ConsoleTerminal::CheckReopen() {
  // TakeReopenFailure clears the stored code, so each failure is taken only once.
  if (const int failure = connection_->TakeReopenFailure(); failure != kExitOk) {
    exitCode_ = failure;
    finished_ = true;
  }
}

void ConsoleTerminal::ShowMacroMessage(std::string_view text) {
  if (json_ != nullptr) json_->Message(text);
  else out_ << text << std::endl;
}

void ConsoleTerminal::ExchangeStarted(std::string_view command, std::span<const std::uint8_t> data, bool text) {
  if (json_ != nullptr) json_->ExchangeStarted(command, data, text);
}

void ConsoleTerminal::ResponseTimed(double milliseconds) {
  if (json_ != nullptr) json_->ResponseTimed(milliseconds);
}

void ConsoleTerminal::AnswerLogged(const TerminalAnswer& answer) {
  if (json_ != nullptr) {
    // In JSON, an empty text answer is dropped, and so is an empty binary answer without a status
    // byte.
    if (answer.bytes.empty() && (answer.text || answer.status == kNoStatus)) return;
    json_->Answer(answer.bytes, answer.text,
                  answer.status == kNoStatus ? std::nullopt : std::optional(answer.status));
    answerShown_ = true;
    return;
  }
  std::string shown;
  if (answer.text) {
    if (answer.bytes.empty()) return;
    shown.assign(answer.bytes.begin(), answer.bytes.end());
  } else {
    // A status byte alone is an answer.
    if (answer.bytes.empty() && answer.status == kNoStatus) return;
    // Example: status 0x00 with bytes 01 02 prints as "[00] 01 02".
    if (answer.status != kNoStatus) shown = "[" + ToHex(std::span(&answer.status, 1)) + "] ";
    shown += ToHex(answer.bytes, " ");
  }
  // Flushed at once: a long macro shows its answers as they come.
  out_ << shown << std::endl;
  answerShown_ = true;
}

void ConsoleTerminal::TraceLogged(std::string_view trace) {
  if (trace_) err_ << trace << '\n';
}

void ConsoleTerminal::FailureLogged(const TerminalFailureReport& report) {
  if (json_ != nullptr) {
    // Only the exchange failures listed here are recorded in the JSON exchange list. Every kind is
    // also reported on stderr below.
    switch (report.failure) {
      case TerminalFailure::NoAnswer:
      case TerminalFailure::AnswerTooLong:
      case TerminalFailure::PcscNoData:
      case TerminalFailure::DeviceGone:
        json_->ExchangeFailed(report.text);
        break;
      case TerminalFailure::PcscFailure:
        json_->ExchangeFailed(PcscFailureText(report.pcscResult));
        break;
      default:
        break;
    }
  }
  switch (report.failure) {
    // An answer that was printed stands, even when no time could be measured for it.
    case TerminalFailure::NoAnswer:
      // If an answer was already printed in this step, a missing time measurement is not reported
      // as a failure.
      if (!answerShown_) Report(kNoAnswerText, kExitNoAnswer);
      return;
    case TerminalFailure::AnswerTooLong:
      if (!answerShown_) Report(kAnswerTooLong, kExitNoAnswer);
      return;
    case TerminalFailure::DataTooLong:
      return Report(kDataTooLong, kExitUsage);
    case TerminalFailure::UnknownSystemCommand:
      return Report(std::string(kUnknownSystemCommand) + " (" + std::string(report.line) + ")", kExitUsage);
    case TerminalFailure::PcscFailure:
      return Report(PcscFailureText(report.pcscResult), kExitNoAnswer);
    case TerminalFailure::PcscNoData:
      return Report(kPcscNoData, kExitNoAnswer);
    case TerminalFailure::ExpectationFailed:
      return Report(report.text, kExitExpectationFailed);
    case TerminalFailure::MalformedExpectation:
      return Report(report.text, kExitUsage);
    // This case sets the exit code directly instead of calling Report, so it replaces any earlier
    // failure.
    case TerminalFailure::DeviceGone:
      err_ << kDeviceGone << '\n';
      // Nothing later can be answered: this ends the run, whatever failed before.
      exitCode_ = kExitCannotOpen;
      finished_ = true;
      return;
  }
}

void ConsoleTerminal::Report(std::string_view problem, int exitCode) {
  err_ << problem << '\n';
  // The first failure's code wins. A usage error followed by no answer still exits with
  // kExitUsage.
  if (exitCode_ == kExitOk) exitCode_ = exitCode;
}

void ConsoleTerminal::PrintExpectationSummary() {
  const TerminalLogic::ExpectationTally& tally = logic_.Expectations();
  // Prints nothing when the lines contained no expectations.
  if (tally.total == 0) return;
  if (json_ != nullptr) {
    json_->Document()["expectations"] = {{"met", tally.met}, {"total", tally.total}};
    return;
  }
  out_ << ExpectationSummary(tally.met, tally.total) << std::endl;
}

bool ConsoleTerminal::MacroPassEnded() {
  ++passesDone_;
  // With passes_ 3, this returns true after passes 1 and 2 and false after pass 3. With 0 it
  // always returns true.
  return passes_ == 0 || passesDone_ < passes_;
}

int RunTerminal(CliSession& session, bool trace, const TerminalRequest& request, LogDocument& log,
                std::ostream& out, std::ostream& err, JsonReport* json) {
  // Kept for the whole run, because the loops check StopSignal while macros and lines run.
  const StopSignal stop;
  MacroTable macros;
  if (const auto problem = LoadMacros(request, macros)) {
    err << *problem << '\n';
    return kExitUsage;
  }
  // Checked before the ConsoleTerminal is built, so an unknown macro sends nothing to the reader.
  if (!request.macro.empty() && !macros.contains(request.macro)) {
    err << "No macro \"" << request.macro << "\" in " << request.macroFile.string() << ".\n";
    return kExitUsage;
  }
  ConsoleTerminal terminal(session, trace, log, out, err);
  terminal.SetJson(json);
  terminal.SetMacros(std::move(macros));
  if (!request.macro.empty()) {
    terminal.RunMacro(request.macro, request.passes);
  } else {
    for (const std::string& line : request.lines) {
      terminal.RunLine(line);
      // Stops at the first line that ends the run: a stop request, a failed reopen or a reader
      // that is gone.
      if (terminal.Finished()) break;
    }
  }
  terminal.PrintExpectationSummary();
  return terminal.ExitCode();
}

std::string KeepTerminalRequest(const std::string& command, const std::vector<std::string>& arguments,
                                std::any& parsed) {
  TerminalRequestParse request = ParseTerminalRequest(command, arguments);
  // The request is stored even when parsing failed. The returned text tells the caller whether it
  // may be run.
  parsed = std::move(request.request);
  return request.error;
}

int RunTerminalCommand(const std::any& parsed, CommandContext& context) {
  if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
  // The any_cast relies on KeepTerminalRequest having stored a TerminalRequest in `parsed`.
  return RunTerminal(context.session, context.options.trace, std::any_cast<const TerminalRequest&>(parsed),
                     context.log, context.out, context.err, context.json);
}

int RunPcscTerminal(std::string_view readerName, const TerminalRequest& request, LogDocument& log,
                    std::ostream& out, std::ostream& err) {
  CliSession session;
  // Uses its own session on the named PC/SC reader, with no byte trace and no JSON report.
  if (const int opened = session.OpenPcsc(readerName, err); opened != kExitOk) return opened;
  return RunTerminal(session, false, request, log, out, err);
}

int RunPcscSend(std::string_view readerName, const std::vector<std::string>& lines, std::ostream& out,
                std::ostream& err) {
  TerminalRequest request;
  request.lines = lines;
  // Each call gets a fresh log that is discarded when the call returns.
  LogDocument log;
  return RunPcscTerminal(readerName, request, log, out, err);
}

}  // namespace tw::cli
