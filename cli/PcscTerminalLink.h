// The Terminal's exchanges with a PC/SC reader: "APDU" lines go to the card, anything else to
// the reader as a control request. Answers are logged in grey, failures in red with the
// Terminal's PC/SC messages, and the time of each exchange in blue.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/CliSession.h"
#include "cli/TerminalLink.h"

namespace tw::cli {

// The Terminal's message for a failed PC/SC exchange followed by the status code, e.g.
// "PC/SC Error: Unable to send command! (80100069h)".
std::string PcscFailureText(long status);

class PcscTerminalLink final : public TerminalLink {
 public:
  // On a session opened with a PC/SC reader.
  explicit PcscTerminalLink(CliSession& session) : session_(session) {}

  bool CountedData() const override { return true; }
  // Behind PC/SC no command name is translated: every command is a raw code.
  bool IsKnownCommand(std::string_view) const override { return false; }
  LinkReply Exchange(const ParsedLine& line, LogDocument& log) override;
  // Control requests answer at once: nothing arrives unasked.
  std::optional<std::string> IdlePoll(LogDocument&) override { return std::nullopt; }
  // Sends the reader's reset ("x"; a reader of another maker is switched to its reader mode
  // around it), disconnects resetting the card and connects again.
  int ResetAndReconnect(std::ostream& err) override;
  bool DeviceGone() const override { return gone_; }

 private:
  CliSession& session_;
  bool gone_ = false;  // an exchange's result said the reader or pcscd went away
};

}  // namespace tw::cli
