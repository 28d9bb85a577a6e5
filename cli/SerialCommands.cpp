#include "SerialCommands.h"

#include <ostream>

namespace tw::cli {

namespace {
constexpr const char* kNoAnswer = "No answer received within timeout. Increase timeout.";

void PrintTrace(Reader* reader, std::ostream& err) {
  const std::string trace = TakeDebugTrace(reader);
  if (!trace.empty()) err << trace << '\n';
}
}  // namespace

DataBuffer CommandData(bool binary, const std::string& hexText) {
  std::string digits;
  for (const char c : hexText) {
    if (c != ' ' && c != '\t') digits += c;
  }
  if (!binary) return TextData(digits);
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(HexPairValue(std::string_view(digits).substr(i, 2)));
  }
  return CountedData(bytes);
}

std::optional<std::string> FormatAnswer(Reader* reader, const DataBuffer& answer) {
  if (!IsBinaryProtocol(GetReaderPort(reader))) {
    if (IsEmptyData(answer)) return std::nullopt;
    return std::string(TextOf(answer));
  }
  const std::uint8_t status = GetStatusMode(reader) == 2 ? TakeLastStatus(reader) : kNoStatus;
  // With a status prefix, an answer of the status byte alone is still an answer.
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

int RunSend(CliSession& session, const std::vector<std::string>& lines, std::ostream& out,
            std::ostream& err) {
  Reader* reader = session.reader();
  const bool binary = IsBinaryProtocol(session.port()) != 0;
  int result = kExitOk;
  for (const auto& line : lines) {
    const auto colon = line.find(':');
    const std::string name = line.substr(0, colon);
    const std::string data = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    DataBuffer answer{};
    Transceive(reader, name, CommandData(binary, data), answer);
    PrintTrace(reader, err);
    const auto text = FormatAnswer(reader, answer);
    if (!text) {
      err << kNoAnswer << '\n';
      result = kExitNoAnswer;
      continue;
    }
    out << *text << '\n';
  }
  return result;
}

}  // namespace tw::cli
