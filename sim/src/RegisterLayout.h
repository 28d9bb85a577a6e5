#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tw::sim {

struct RegisterDefault {
  std::uint8_t address;
  std::uint8_t value;
};

// A register the firmware can change in the running copy at once ("og").
struct ImmediateRegister {
  std::uint8_t id;
  std::uint8_t address;
};

// A flag the firmware can change in the running copy at once ("of"): `width` bits of the
// register at `address`, starting at bit `shift`.
struct ImmediateFlag {
  std::uint8_t id;
  std::uint8_t address;
  std::uint8_t shift;
  std::uint8_t width;
};

// The configuration EEPROM of one register layout (one family code).
struct RegisterLayout {
  std::size_t eepromSize = 0;  // 0: the firmware has no registers
  std::optional<std::uint8_t> stationRegister;
  std::optional<std::uint8_t> baudRegister;
  std::optional<std::uint8_t> protocolRegister;  // bit 1 set = binary framing
  std::size_t serialRegisters = 0;               // read-only serial number at 00h upwards
  std::uint8_t highestBaudIndex = 0;             // 3 (57600), 4 (115200) or 6 (460800)
  std::span<const RegisterDefault> defaults;     // factory values; other cells hold 00h
  std::span<const ImmediateRegister> immediateRegisters;
  std::span<const ImmediateFlag> immediateFlags;
  // Bit that, when set in the running copy, keeps the reader quiet after a reset.
  std::optional<ImmediateFlag> startupMessageOff;

  bool hasRegisters() const { return eepromSize != 0; }
  // Mask of the baud index within the baud register.
  std::uint8_t baudIndexMask() const { return highestBaudIndex <= 3 ? 0x03 : 0x07; }
  // Baud index for a line rate, or nullopt when this layout cannot run at it.
  std::optional<std::uint8_t> baudIndexFor(int baudRate) const;
  // Line rate a baud register value selects; values above the highest index run at 9600.
  int baudRateFor(std::uint8_t registerValue) const;

  // Layout of a family code 0..11 (0: none).
  static const RegisterLayout& forFamilyCode(int familyCode);
};

}  // namespace tw::sim
