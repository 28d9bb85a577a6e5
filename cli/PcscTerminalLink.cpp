#include "cli/PcscTerminalLink.h"

#include <winscard.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/CliOptions.h"
#include "readerlib/AsciiCase.h"
#include "session/LogSink.h"
#include "terminal/engine/TerminalLogic.h"

namespace tw::cli {
namespace {

// The Terminal's answer buffer for PC/SC exchanges.
constexpr std::size_t kAnswerSize = 65535;

// The Terminal's own messages, so that a result means the same in the window and here.
std::string_view ErrorText(long status) { return PcscFailureMessage(status); }

std::string StatusCode(long status) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lXh", static_cast<unsigned long>(status) & 0xFFFFFFFFul);
  return text;
}

}  // namespace

std::string PcscFailureText(long status) {
  return std::string(ErrorText(status)) + " (" + StatusCode(status) + ")";
}

LinkReply PcscTerminalLink::Exchange(const ParsedLine& line, LogDocument& log) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::uint8_t> answer(kAnswerSize);
  std::size_t length = 0;
  ConnectionManager& connection = session_.connection();
  const long status = EqualsIgnoreCase(line.command, "APDU")
                          ? connection.PcscTransmit(line.dataBytes, answer, length)
                          : connection.PcscControl(line.command, line.dataBytes, answer, length);
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  LinkReply reply;
  if (IsPcscDeviceGone(status)) {
    gone_ = true;
    reply.problem = kDeviceGone;
    return reply;
  }
  if (status != SCARD_S_SUCCESS) {
    log.AppendLog(ErrorText(status), kLogRed);
    reply.problem = PcscFailureText(status);
    return reply;
  }
  const std::span<const std::uint8_t> bytes = std::span(answer).first(length);
  if (bytes.empty()) {
    log.AppendLog(kPcscNoData, kLogRed);
    reply.problem = kPcscNoData;
  } else {
    log.AppendLog(bytes, kLogGrey);
    reply.shown = ToHex(bytes, " ");
  }
  log.AppendLog(ResponseTimeText(elapsed), kLogBlue);
  return reply;
}

int PcscTerminalLink::ResetAndReconnect(std::ostream& err) {
  const int result = session_.resetAndReconnect(std::nullopt, err);
  gone_ = result != kExitOk;
  return result;
}

}  // namespace tw::cli
