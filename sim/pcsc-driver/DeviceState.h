// What the state file of one simulated PC/SC reader says.
//
// The file is a few "key=value" lines; "#" starts a comment. It is read when the channel
// opens (configuration keys) and again on every presence poll and request (run-time keys), so
// a test or the pcsc-sim script can pull the card or break the escape answers while pcscd
// runs. Unknown keys and bad values leave the default in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw::sim::pcsc {

enum class ControlProtocol {
  Text,    // text control requests, SCARD_CTL_CODE(2052)
  Escape,  // CCID escape messages, SCARD_CTL_CODE(3100), plus SCARD_CTL_CODE(3209)
};

// Deliberately broken escape answers, for testing the client's checks.
enum class EscapeFault {
  None,
  WrongType,   // message type 80h instead of 83h
  NoMark,      // byte 10 is not A0h
  Overlong,    // declared length larger than the bytes sent
  Short,       // only 5 bytes
  ZeroLength,  // declared length 0
};

struct DeviceState {
  // configuration
  ControlProtocol protocol = ControlProtocol::Text;
  std::string version = "Zwyn 2.1";
  std::vector<std::uint8_t> serial = {0x12, 0x34, 0x56, 0x78, 0x9A};
  // run time
  bool readerPresent = true;
  bool cardPresent = false;
  std::vector<std::uint8_t> atr = {0x3B, 0x80, 0x80, 0x01, 0x01};
  std::vector<std::uint8_t> uid = {0x04, 0xA2, 0x24, 0x1C, 0x5E, 0x31, 0x80};
  EscapeFault escapeFault = EscapeFault::None;
  // The encrypted firmware file the bootloader accepts, and its 16-byte key; empty: none.
  std::string firmwarePath;
  std::vector<std::uint8_t> firmwareKey;
};

DeviceState ParseDeviceState(std::string_view text);
// The file's state; defaults when it cannot be read.
DeviceState LoadDeviceState(const std::string& path);
// Hex digits (blanks allowed) to bytes; nullopt for anything else or an odd digit count.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view text);

}  // namespace tw::sim::pcsc
