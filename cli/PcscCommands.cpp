#include "PcscCommands.h"

#include <winscard.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <ostream>

#include "readerlib/DataBuffer.h"
#include "readerlib/Pcsc.h"

namespace tw::cli {
namespace {

constexpr int kOk = 0;
constexpr int kNoAnswer = 3;
constexpr int kCannotOpen = 4;

bool Open(PcscConnection& connection, std::string_view readerName, std::ostream& err) {
  std::string name(readerName);
  if (name.empty()) {
    const std::vector<std::string> readers = ListPcscReaders();
    if (!readers.empty()) name = readers.front();
  }
  const PcscOpenResult result = connection.PcscConnect(name);
  if (result == PcscOpenResult::Connected) return true;
  err << PcscOpenMessage(result) << '\n';
  return false;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// The Terminal's rules: "<CR>" (any case) is 0Dh, blanks are dropped, a non-hex character
// counts as 0, a trailing odd digit is dropped, at most 255 bytes.
std::vector<std::uint8_t> DataBytes(std::string_view text) {
  std::string digits;
  for (std::size_t i = 0; i < text.size();) {
    if (i + 4 <= text.size() && EqualsNoCase(text.substr(i, 4), "<CR>")) {
      digits += "0D";
      i += 4;
      continue;
    }
    if (text[i] != ' ') digits += text[i];
    ++i;
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < digits.size() && bytes.size() < 255; i += 2)
    bytes.push_back(HexPairValue(std::string_view(digits).substr(i, 2)));
  return bytes;
}

std::string_view ErrorText(long status) {
  if (status == SCARD_F_UNKNOWN_ERROR) return "PC/SC Error: Unknown command!";
  if (status == SCARD_W_REMOVED_CARD) return "PC/SC Error: No card on reader!";
  return "PC/SC Error: Unable to send command!";
}

void PrintStatus(std::ostream& err, long status) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int shift = 28; shift >= 0; shift -= 4)
    hex += kDigits[(static_cast<unsigned long>(status) >> shift) & 0x0F];
  err << ErrorText(status) << " (" << hex << "h)\n";
}

}  // namespace

int RunPcscIdentify(std::string_view readerName, std::ostream& out, std::ostream& err) {
  PcscConnection connection;
  if (!Open(connection, readerName, err)) return kCannotOpen;

  std::array<std::uint8_t, kControlAnswerSize> answer{};
  std::size_t length = 0;
  const long status = connection.PcscControl("v", {}, answer, length);
  if (status != SCARD_S_SUCCESS) {
    PrintStatus(err, status);
    return kNoAnswer;
  }
  if (length == 0) {
    err << "PC/SC Warning: No data returned!\n";
    return kNoAnswer;
  }
  const std::string version = PcscVersionText(std::span(answer).first(length));
  out << "Reader: " << version << '\n';
  if (PcscFamilyCode(version) == 0) {
    out << "Device ID: N/A\n";
    return kOk;
  }
  const std::string id = connection.PcscReadDeviceId();
  if (id.empty()) {
    err << "PC/SC Warning: No data returned!\n";
    return kNoAnswer;
  }
  out << "Device ID: " << id << '\n';
  return kOk;
}

int RunPcscSend(std::string_view readerName, const std::vector<std::string>& lines,
                std::ostream& out, std::ostream& err) {
  PcscConnection connection;
  if (!Open(connection, readerName, err)) return kCannotOpen;

  int result = kOk;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    const std::string_view command = std::string_view(line).substr(0, colon);
    const std::vector<std::uint8_t> data =
        colon == std::string::npos ? std::vector<std::uint8_t>{}
                                   : DataBytes(std::string_view(line).substr(colon + 1));
    std::array<std::uint8_t, kControlAnswerSize> answer{};
    std::size_t length = 0;
    const long status = EqualsNoCase(command, "APDU")
                            ? connection.PcscTransmit(data, answer, length)
                            : connection.PcscControl(command, data, answer, length);
    if (status != SCARD_S_SUCCESS) {
      PrintStatus(err, status);
      result = kNoAnswer;
    } else if (length == 0) {
      err << "PC/SC Warning: No data returned!\n";
      result = kNoAnswer;
    } else {
      out << ToHex(std::span(answer).first(length), " ") << '\n';
    }
  }
  return result;
}

std::vector<std::string> ListPcscDeviceNames() { return ListPcscReaders(); }

}  // namespace tw::cli
