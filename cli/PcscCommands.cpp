#include "cli/PcscCommands.h"

#include <winscard.h>

#include <array>
#include <cstdint>
#include <ostream>

#include "cli/CliOptions.h"
#include "cli/PcscTerminalLink.h"
#include "cli/TerminalCommands.h"
#include "readerlib/DataBuffer.h"
#include "readerlib/Pcsc.h"
#include "session/FamilyCode.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

int RunPcscIdentify(CliSession& session, std::ostream& out, std::ostream& err) {
  PcscConnection& connection = *session.connection().Pcsc();

  std::array<std::uint8_t, kControlAnswerSize> answer{};
  std::size_t length = 0;
  const long status = connection.PcscControl("v", {}, answer, length);
  if (status != SCARD_S_SUCCESS) {
    err << PcscFailureText(status) << '\n';
    return kExitNoAnswer;
  }
  if (length == 0) {
    err << kPcscNoData << '\n';
    return kExitNoAnswer;
  }
  const std::string version = PcscVersionText(std::span(answer).first(length));
  out << "Reader: " << version << '\n';
  if (FamilyCodeFromPcscVersion(version) == kFamilyUnknown) {
    out << "Device ID: N/A\n";
    return kExitOk;
  }
  const std::string id = connection.PcscReadDeviceId();
  if (id.empty()) {
    err << kPcscNoData << '\n';
    return kExitNoAnswer;
  }
  out << "Device ID: " << id << '\n';
  return kExitOk;
}

int RunPcscIdentify(std::string_view readerName, std::ostream& out, std::ostream& err) {
  CliSession session;
  if (const int opened = session.openPcsc(readerName, err); opened != kExitOk) return opened;
  return RunPcscIdentify(session, out, err);
}

int RunPcscSend(std::string_view readerName, const std::vector<std::string>& lines,
                std::ostream& out, std::ostream& err) {
  TerminalRequest request;
  request.lines = lines;
  LogDocument log;
  return RunPcscTerminal(readerName, request, log, out, err);
}

int RunPcscTerminal(std::string_view readerName, const TerminalRequest& request,
                    LogDocument& log, std::ostream& out, std::ostream& err) {
  CliSession session;
  if (const int opened = session.openPcsc(readerName, err); opened != kExitOk) return opened;
  PcscTerminalLink link(session);
  return RunTerminal(link, request, log, out, err);
}

std::vector<std::string> ListPcscDeviceNames() { return ListPcscReaders(); }

}  // namespace tw::cli
