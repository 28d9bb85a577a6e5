// The "Modulation" register's settings. Its conductance values are not linear, so the Edit
// Register window moves through this ordered list of 60 values instead of 0..255.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "session/FirmwareFamily.h"

namespace tw {

class ModulationTable {
 public:
  static constexpr int kSize = 60;

  static std::span<const std::uint8_t, kSize> Values();
  // The value at an index; indexes outside 0..59 are clamped into it.
  static std::uint8_t ValueAt(int index);
  // The first index holding the value, none for a value not in the list.
  static std::optional<int> IndexOf(std::uint8_t value);
  // EEPROM address of the family's register edited through the list, -1 when it has none.
  static int SpecialAddressFor(FirmwareFamily family);
};

}  // namespace tw
