// What the Terminal's logic needs from its front end: the window, or the command-line tool.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "readerlib/ReaderApi.h"

namespace tw {

// An answer as the Terminal logged it.
struct TerminalAnswer {
  // The characters of an ASCII answer, else the data bytes.
  std::span<const std::uint8_t> bytes;
  bool text = false;
  // The status byte shown in front of a binary answer; kNoStatus: none.
  std::uint8_t status = kNoStatus;
};

// Failures the Terminal logs in red for an exchange or a line it could not run.
enum class TerminalFailure {
  NoAnswer,              // nothing came within the timeout, or the family has no such command
  AnswerTooLong,         // the answer did not fit one answer and was dropped
  DataTooLong,           // the line was not sent
  UnknownSystemCommand,  // a "::" line of no known command
  PcscFailure,           // a PC/SC result other than success
  PcscNoData,            // a PC/SC exchange that answered nothing
  DeviceGone,            // the line hung up, or the PC/SC reader or pcscd went away
  ExpectationFailed,     // "::expect" did not match the last answer
  MalformedExpectation,  // a "::expect" line that cannot be checked
};

struct TerminalFailureReport {
  TerminalFailure failure;
  std::string_view line;  // UnknownSystemCommand: the line
  long pcscResult = 0;    // PcscFailure: the result
  std::string_view text;  // what the log says
};

class TerminalHost {
 public:
  virtual ~TerminalHost() = default;

  // Something the window shows changed: captions, enabling, lists, texts, boxes or the LED.
  // Called at the end of the operation that changed it, also when the change came from outside
  // the window (a reopen, the settings file).
  virtual void TerminalChanged() = 0;

  // "::msg": a modal message box with the text, the title kMacroMessageTitle, an OK button and
  // no icon. The macro and the tick wait until it is closed.
  virtual void ShowMacroMessage(std::string_view text) = 0;

  // What was logged, for a front end that reports each line on its own (the window shows the
  // log instead): an answer (also one the idle poll collected), the reader library's byte
  // trace (Debug Output), a failure.
  virtual void AnswerLogged(const TerminalAnswer& /*answer*/) {}
  virtual void TraceLogged(std::string_view /*trace*/) {}
  virtual void FailureLogged(const TerminalFailureReport& /*report*/) {}
  // An exchange is about to go to the reader: the command as the line named it (a name such as
  // "read register", a code, "APDU") and its data (ASCII text, else the bytes). Answers and
  // failures logged until the next exchange belong to it.
  virtual void ExchangeStarted(std::string_view /*command*/, std::span<const std::uint8_t> /*data*/,
                               bool /*text*/) {}
  // The reader's answer time of the exchange just ended, as Log Timing logs it (never below 0).
  virtual void ResponseTimed(double /*milliseconds*/) {}

  // The last line of a pass of a looping macro is done: false ends the macro instead of
  // starting the next pass.
  virtual bool MacroPassEnded() { return true; }

 protected:
  TerminalHost() = default;
  TerminalHost(const TerminalHost&) = default;
  TerminalHost& operator=(const TerminalHost&) = default;
};

}  // namespace tw
