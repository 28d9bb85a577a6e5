/*
 * Prints the reader's identity for the identify command, from a serial reader or a PC/SC reader.
 * On a serial line, five fields are asked of the session's port and reader. On PC/SC, the version
 * comes from a control exchange, and that version decides whether a device ID is read at all. With
 * a JsonReport, the same values go into its document under fixed keys instead of text lines.
 */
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

int RunIdentify(CliSession& session, std::ostream& out, JsonReport* json) {
  ReaderPort* port = session.SerialPort();
  Reader* reader = session.SerialReader();
  if (json != nullptr) {
    Json& document = json->Document();
    // Each field is a fresh query of the reader or port; the JSON and text branches ask the same
    // five in the same order.
    document["reader"] = GetFirmwareVersion(reader);
    document["device_id"] = GetSerialNumber(reader);
    document["family"] = GetFamilyName(reader);
    document["protocol"] = IsBinaryProtocol(port) ? "binary" : "ascii";
    document["baud"] = GetBaudRate(port);
    return kExitOk;
  }
  out << "Reader: " << GetFirmwareVersion(reader) << '\n'
      << "Device ID: " << GetSerialNumber(reader) << '\n'
      << "Family: " << GetFamilyName(reader) << '\n'
      << "Protocol: " << (IsBinaryProtocol(port) ? "binary" : "ascii") << '\n'
      << "Baud: " << GetBaudRate(port) << '\n';
  return kExitOk;
}

}  // namespace

int RunPcscIdentify(CliSession& session, std::ostream& out, std::ostream& err, JsonReport* json) {
  PcscConnection& connection = *session.Connection().Pcsc();

  std::array<std::uint8_t, kControlAnswerSize> answer{};
  std::size_t length = 0;
  const long status = connection.PcscControl("v", {}, answer, length);
  // Any PC/SC error ends the command before anything reaches out.
  if (status != SCARD_S_SUCCESS) {
    err << PcscFailureText(status) << '\n';
    return kExitNoAnswer;
  }
  if (length == 0) {
    err << kPcscNoData << '\n';
    return kExitNoAnswer;
  }
  // Only the first `length` bytes of the answer array hold the version.
  const std::string version = PcscVersionText(std::span(answer).first(length));
  if (json != nullptr) json->Document()["reader"] = version;
  else out << "Reader: " << version << '\n';
  std::string id = "N/A";
  // A device ID is read only when the version names a known family. Otherwise "N/A" is reported,
  // and no further request goes to the reader.
  if (FamilyCodeFromPcscVersion(version) != kFamilyUnknown) {
    id = connection.PcscReadDeviceId();
    // An empty ID from a recognised firmware counts as no answer, though the version has already
    // been printed.
    if (id.empty()) {
      err << kPcscNoData << '\n';
      return kExitNoAnswer;
    }
  }
  if (json != nullptr) json->Document()["device_id"] = id;
  else out << "Device ID: " << id << '\n';
  return kExitOk;
}

int RunPcscIdentify(std::string_view readerName, std::ostream& out, std::ostream& err) {
  CliSession session;
  // A failure to open returns its own exit code; this path writes text only, never JSON.
  if (const int opened = session.OpenPcsc(readerName, err); opened != kExitOk) return opened;
  return RunPcscIdentify(session, out, err);
}

const CliCommand& IdentifyCommand() {
  static const CliCommand kRow{
      "identify", ReaderUse::SerialOrPcsc,
      [](const std::vector<std::string>& arguments, std::any&) -> std::string {
        // Any argument is a usage error, and an empty text means the arguments were accepted.
        return arguments.empty() ? "" : "identify takes no arguments";
      },
      [](const std::any&, CommandContext& context) {
        // The reader is opened before dispatch, and options.pcscReader then picks the PC/SC or the
        // serial path.
        if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
        if (context.options.pcscReader) {
          return RunPcscIdentify(context.session, context.out, context.err, context.json);
        }
        return RunIdentify(context.session, context.out, context.json);
      },
      R"usage(  identify               print "Reader:", "Device ID:", "Family:", "Protocol:", "Baud:"
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
