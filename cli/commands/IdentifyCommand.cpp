#include "cli/commands/IdentifyCommand.h"

#include <winscard.h>

#include <array>
#include <cstdint>
#include <ostream>

#include "cli/CliOptions.h"
#include "cli/commands/CliCommand.h"
#include "cli/commands/TerminalCommands.h"
#include "readerlib/DataBuffer.h"
#include "readerlib/Pcsc.h"
#include "session/FamilyCode.h"
#include "terminal/engine/TerminalLogic.h"

namespace tw::cli {
namespace {

int RunIdentify(CliSession& session, std::ostream& out) {
  ReaderPort* port = session.port();
  Reader* reader = session.reader();
  out << "Reader: " << GetFirmwareVersion(reader) << '\n'
      << "Device ID: " << GetSerialNumber(reader) << '\n'
      << "Family: " << GetFamilyName(reader) << '\n'
      << "Protocol: " << (IsBinaryProtocol(port) ? "binary" : "ascii") << '\n'
      << "Baud: " << GetBaudRate(port) << '\n';
  return kExitOk;
}

}  // namespace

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

const CliCommand& IdentifyCommand() {
  static const CliCommand kRow{
      "identify", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any&) -> std::string {
        return arguments.empty() ? "" : "identify takes no arguments";
      },
      [](const std::any&, CommandContext& context) {
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        if (context.options.pcscReader) return RunPcscIdentify(context.session, context.out, context.err);
        return RunIdentify(context.session, context.out);
      },
      R"usage(  identify               print "Reader:", "Device ID:", "Family:", "Protocol:", "Baud:"
)usage"};
  return kRow;
}

}  // namespace tw::cli
