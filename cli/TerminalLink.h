// How the CLI's Terminal reaches the reader: a serial line through the reader library, or a
// PC/SC reader through pcscd. Each link logs its exchanges the way the Terminal does for its
// kind of connection, in the Terminal's own words (TerminalLogic.h); the Terminal itself only
// parses lines and runs macros.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "terminal/LogDocument.h"
#include "terminal/TerminalLine.h"
#include "terminal/engine/TerminalLogic.h"

namespace tw::cli {

struct LinkReply {
  // The answer as printed on stdout; nothing when no answer came.
  std::optional<std::string> shown;
  // Why nothing came, for stderr.
  std::string problem;
  // The CLI's exit code for that failure: a command that could not be sent is a usage error.
  int exitCode = kExitNoAnswer;
};

class TerminalLink {
 public:
  virtual ~TerminalLink() = default;

  // Data is sent as counted bytes (binary framing, PC/SC) rather than as text.
  virtual bool CountedData() const = 0;
  // Known command names keep their inner blank when a line is parsed.
  virtual bool IsKnownCommand(std::string_view name) const = 0;

  // Sends the line's command and data and logs the answer, its timing and any failure.
  virtual LinkReply Exchange(const ParsedLine& line, LogDocument& log) = 0;
  // Collects and logs whatever the reader sent unasked; nothing when nothing arrived.
  virtual std::optional<std::string> IdlePoll(LogDocument& log) = 0;
  // Resets the reader and opens it again. Returns the CLI exit code (0 when open again).
  virtual int ResetAndReconnect(std::ostream& err) = 0;
  // True once the device has gone (the line hung up, the PC/SC reader or pcscd went away):
  // nothing sent later can be answered until the reader is opened again.
  virtual bool DeviceGone() const = 0;

 protected:
  TerminalLink() = default;
  TerminalLink(const TerminalLink&) = default;
  TerminalLink& operator=(const TerminalLink&) = default;
};


}  // namespace tw::cli
