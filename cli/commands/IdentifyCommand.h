// tagwright-cli identify: the reader's version, device ID and, on a serial line, its family and
// line settings.
//
// On a PC/SC reader an empty reader name means the first reader pcscd lists. Exit codes: 0 ok,
// 3 no answer (a PC/SC error or an empty answer), 4 the reader could not be opened ("Can not
// open communication device!" when pcscd is not running, "Can not open reader!" otherwise).
#pragma once

#include <iosfwd>
#include <string_view>

#include "cli/CliSession.h"
#include "cli/JsonReport.h"

namespace tw::cli {

// On a session open with a PC/SC reader: prints "Reader: <version>" and "Device ID: <ten hex
// digits>" ("N/A" for a firmware without identity registers).
// With `json` the two go into its document ("reader", "device_id") instead.
int RunPcscIdentify(CliSession& session, std::ostream& out, std::ostream& err, JsonReport* json = nullptr);
// The same on the reader `readerName` (empty: the first one pcscd lists), opened first.
int RunPcscIdentify(std::string_view readerName, std::ostream& out, std::ostream& err);

}  // namespace tw::cli
