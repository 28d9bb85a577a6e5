// tagwright-cli commands on a PC/SC reader: identify, send, and the reader list.
//
// An empty reader name means the first reader pcscd lists. Exit codes: 0 ok, 3 no answer
// (a PC/SC error or an empty answer), 4 the reader could not be opened ("Can not open
// communication device!" when pcscd is not running, "Can not open reader!" otherwise).
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliSession.h"
#include "cli/TerminalCommands.h"

namespace tw::cli {

// On a session open with a PC/SC reader: prints "Reader: <version>" and "Device ID: <ten hex
// digits>" ("N/A" for a firmware without identity registers).
int RunPcscIdentify(CliSession& session, std::ostream& out, std::ostream& err);
// The same on the reader `readerName` (empty: the first one pcscd lists), opened first.
int RunPcscIdentify(std::string_view readerName, std::ostream& out, std::ostream& err);

// Each line is a Terminal line: "APDU:hex" (any case; sent to the card) or "command" /
// "command:hex" (the raw command code, blanks removed, and its data, sent to the reader as a
// control request), with remarks, "<CR>" for 0Dh and the "::" system commands; "x" alone
// resets and reconnects the reader. Each answer is printed as upper-case hex separated by
// blanks; failures go to `err` and the remaining lines are still sent.
int RunPcscSend(std::string_view readerName, const std::vector<std::string>& lines,
                std::ostream& out, std::ostream& err);

// send or macro (see TerminalCommands.h) on a PC/SC reader, logging into `log`.
int RunPcscTerminal(std::string_view readerName, const TerminalRequest& request,
                    LogDocument& log, std::ostream& out, std::ostream& err);

// The PC/SC reader names for the device list; empty when pcscd is not running.
std::vector<std::string> ListPcscDeviceNames();

}  // namespace tw::cli
