#include "cli/SerialCommands.h"

#include <ostream>

namespace tw::cli {

std::optional<std::string> FormatAnswer(bool binary, std::uint8_t status, const DataBuffer& answer) {
  if (!binary) {
    if (IsEmptyData(answer)) return std::nullopt;
    return std::string(TextOf(answer));
  }
  if (IsEmptyData(answer) && status == kNoStatus) return std::nullopt;
  std::string text;
  if (status != kNoStatus) text = "[" + ToHex(std::span(&status, 1)) + "] ";
  return text + ToHex(CountedOf(answer), " ");
}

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

int RunStations(CliSession& session, std::ostream& out) {
  for (const auto id : ScanStationIds(session.port())) out << static_cast<int>(id) << '\n';
  return kExitOk;
}

}  // namespace tw::cli
