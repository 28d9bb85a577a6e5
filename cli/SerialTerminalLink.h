// The Terminal's exchanges with a reader on a serial line, as with the Log Timing and Debug
// Output boxes checked: answer in black (a status byte in navy first), its response time in
// blue or the no-answer warning in red, then the byte trace in grey.
#pragma once

#include <iosfwd>

#include "cli/CliSession.h"
#include "cli/TerminalLink.h"

namespace tw::cli {

class SerialTerminalLink final : public TerminalLink {
 public:
  // With traceToErr the byte trace is also written to `err`.
  SerialTerminalLink(CliSession& session, bool traceToErr, std::ostream& err);

  bool CountedData() const override;
  bool IsKnownCommand(std::string_view name) const override;
  LinkReply Exchange(const ParsedLine& line, LogDocument& log) override;
  std::optional<std::string> IdlePoll(LogDocument& log) override;
  int ResetAndReconnect(std::ostream& err) override;
  bool DeviceGone() const override;

 private:
  void TakeTrace(LogDocument& log);

  CliSession& session_;
  bool traceToErr_;
  std::ostream& err_;
};

}  // namespace tw::cli
