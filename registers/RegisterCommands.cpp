#include "registers/RegisterCommands.h"

#include <array>

#include "registers/RegisterReaderState.h"
#include "session/TextValue.h"

namespace tw {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

RegisterCommand TwoBytes(RegisterFraming framing, std::string name, std::uint8_t first,
                         std::uint8_t second) {
  if (framing == RegisterFraming::AsciiText) {
    return {std::move(name), TextData(HexByteText(first) + HexByteText(second))};
  }
  const std::array<std::uint8_t, 2> bytes = {first, second};
  return {std::move(name), CountedData(bytes)};
}

}  // namespace

RegisterFraming RegisterCommands::FramingFor(int deviceType, bool asciiFlag) {
  if (deviceType != kDeviceSerial) return RegisterFraming::Pcsc;
  return asciiFlag ? RegisterFraming::AsciiText : RegisterFraming::BinaryCounted;
}

RegisterCommand RegisterCommands::Read(RegisterFraming framing, std::uint8_t address) {
  const std::array<std::uint8_t, 1> bytes = {address};
  switch (framing) {
    case RegisterFraming::AsciiText:
      return {"read register", TextData(HexByteText(address))};
    case RegisterFraming::BinaryCounted:
      return {"read register", CountedData(bytes)};
    case RegisterFraming::Pcsc:
      break;
  }
  return {"rp", CountedData(bytes)};
}

RegisterCommand RegisterCommands::Write(RegisterFraming framing, std::uint8_t address,
                                        std::uint8_t value) {
  return TwoBytes(framing, framing == RegisterFraming::Pcsc ? "wp" : "write register", address,
                  value);
}

RegisterCommand RegisterCommands::SetRegisterImmediately(RegisterFraming framing, std::uint8_t id,
                                                         std::uint8_t value) {
  return TwoBytes(framing, "og", id, value);
}

RegisterCommand RegisterCommands::SetFlagImmediately(RegisterFraming framing, std::uint8_t id,
                                                     std::uint8_t value) {
  return TwoBytes(framing, "of", id, value);
}

std::optional<std::uint8_t> RegisterCommands::ReadValue(RegisterFraming framing,
                                                        const DataBuffer& answer) {
  switch (framing) {
    case RegisterFraming::AsciiText: {
      const std::string_view text = TextOf(answer);
      if (text.size() != 2 || !IsHexDigit(text[0]) || !IsHexDigit(text[1])) return std::nullopt;
      return HexByteValue(text);
    }
    case RegisterFraming::BinaryCounted: {
      const auto bytes = CountedOf(answer);
      if (bytes.size() != 1) return std::nullopt;
      return bytes[0];
    }
    case RegisterFraming::Pcsc:
      break;
  }
  const auto bytes = CountedOf(answer);
  if (bytes.empty()) return std::nullopt;
  return bytes[0];
}

}  // namespace tw
