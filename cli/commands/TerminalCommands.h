// tagwright-cli send and macro: Terminal lines and macros, run by the Terminal's own engine.
//
//   send [--macro-file PATH] LINE...
//   macro NAME [--macro-file PATH] [--loop N]
//
// Options may stand anywhere among the words; a word beginning with "--" is always an option.
// The macro file is "Tagwright.mac" in the working directory unless named. NAME is a macro key
// ("Folder:Name"), with or without the double quotes the Terminal puts around it. --loop N runs
// the macro N times over; 0 runs it until Ctrl+C.
//
// Each line is handled as "Send Data" handles it with the Log Timing and Debug Output boxes
// checked, and logged the same way. Answers go to stdout, one per line (ASCII text, or hex
// bytes with "[SS] " first for a status byte), and so do "::msg" texts; failures go to stderr
// and decide the exit code. When any "::expect" line ran, "N of M expectations met" ends stdout.
#pragma once

#include <any>
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliSession.h"
#include "cli/JsonReport.h"
#include "cli/commands/CliCommand.h"
#include "terminal/LogDocument.h"
#include "terminal/MacroFile.h"
#include "terminal/MacroTable.h"
#include "terminal/engine/TerminalHost.h"
#include "terminal/engine/TerminalLogic.h"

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

// The parse and the run of the send and macro rows: the request is kept for the run, which
// opens the reader and runs it.
std::string KeepTerminalRequest(const std::string& command, const std::vector<std::string>& arguments,
                                std::any& parsed);
int RunTerminalCommand(const std::any& parsed, CommandContext& context);

// The Terminal's message for a failed PC/SC exchange followed by the status code, e.g.
// "PC/SC Error: Unable to send command! (80100069h)".
std::string PcscFailureText(long status);

class SessionTerminalConnection;

// The Terminal on a console: its engine on the session's open reader, ticking on the real
// clock. Ctrl+C (StopSignal) is heard between ticks and ends the run after the current exchange.
class ConsoleTerminal final : public TerminalHost {
 public:
  // With `trace` the byte trace is also written to `err`.
  ConsoleTerminal(CliSession& session, bool trace, LogDocument& log, std::ostream& out, std::ostream& err);
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // The macros that quoted names call.
  void SetMacros(MacroTable table);
  // --json: answers, "::msg" texts and the expectation count go into the document instead of
  // out; failures still go to err.
  void SetJson(JsonReport* json);

  void RunLine(std::string_view line);
  // Runs the macro `passes` times over (0: until stopped), as with the Loop box checked for
  // more than one pass. A reset in the middle resets and reopens the reader and goes on; a
  // reset as the first line ends the macro after the reset. The key must be one of the macros.
  void RunMacro(const std::string& key, int passes);

  // The Terminal's tick after a card page sent a command itself: its idle poll logs and prints
  // what arrives, until the line has been quiet for `quiet` (or the run cannot go on).
  void CollectUntilQuiet(std::chrono::milliseconds quiet);

  // True once the run cannot go on: the device has gone, the reader could not be reopened, or
  // a stop signal came.
  bool Finished() const { return finished_; }
  // 0 when every line went through; else the first failure's exit code (a failed reopen or a
  // device that has gone overrides it): 2 an unknown system command, macro, oversized data or
  // a malformed "::expect", 3 no answer, 4 a device that has gone, 4 and 5 a reader that could
  // not be reopened, 7 an expectation not met.
  int ExitCode() const { return exitCode_; }
  // "N of M expectations met" on stdout when any "::expect" line ran.
  void PrintExpectationSummary();

  // TerminalHost
  void TerminalChanged() override {}
  void ShowMacroMessage(std::string_view text) override;
  void AnswerLogged(const TerminalAnswer& answer) override;
  void TraceLogged(std::string_view trace) override;
  void FailureLogged(const TerminalFailureReport& report) override;
  void ExchangeStarted(std::string_view command, std::span<const std::uint8_t> data, bool text) override;
  void ResponseTimed(double milliseconds) override;
  bool MacroPassEnded() override;

 private:
  // Ticks until no macro, loop or "::sleep" is left.
  void TickUntilIdle();
  // After every call into the engine: a reopen that failed ends the run.
  void CheckReopen();
  // A failure on stderr; the first one's exit code is the run's.
  void Report(std::string_view problem, int exitCode);

  std::unique_ptr<SessionTerminalConnection> connection_;
  TerminalLogic logic_;
  bool trace_;
  std::ostream& out_;
  std::ostream& err_;
  JsonReport* json_ = nullptr;
  bool finished_ = false;
  int exitCode_ = 0;
  // An answer was printed for the line or tick running now (CollectUntilQuiet: since its last
  // tick).
  bool answerShown_ = false;
  int passes_ = 1;  // of the running macro; 0: until stopped
  int passesDone_ = 0;
};

// Runs the lines or the macro on an open session (a serial or a PC/SC reader); returns the exit
// code (see ConsoleTerminal::ExitCode; 2 for a macro the file does not hold). Ctrl+C stops
// after the current exchange.
int RunTerminal(CliSession& session, bool trace, const TerminalRequest& request, LogDocument& log,
                std::ostream& out, std::ostream& err, JsonReport* json = nullptr);

// send or macro on the PC/SC reader `readerName` (empty: the first one pcscd lists), opened first.
int RunPcscTerminal(std::string_view readerName, const TerminalRequest& request, LogDocument& log,
                    std::ostream& out, std::ostream& err);
// send on a PC/SC reader without a log to keep.
int RunPcscSend(std::string_view readerName, const std::vector<std::string>& lines, std::ostream& out,
                std::ostream& err);

}  // namespace tw::cli
