#include "registers/ModulationTable.h"

#include <algorithm>
#include <array>


namespace tw {

using enum FirmwareFamily;
namespace {

constexpr std::array<std::uint8_t, ModulationTable::kSize> kValues = {
    0x3F, 0x3E, 0x3D, 0x3C, 0x3B, 0x3A, 0x39, 0x38, 0x2F, 0x2E, 0x37, 0x2D, 0x2C, 0x36, 0x2B,
    0x2A, 0x35, 0x29, 0x28, 0x1F, 0x34, 0x1E, 0x27, 0x1D, 0x1C, 0x26, 0x33, 0x1B, 0x1A, 0x25,
    0x19, 0x18, 0x0F, 0x24, 0x32, 0x0E, 0x17, 0x0D, 0x0C, 0x16, 0x23, 0x0B, 0x0A, 0x15, 0x09,
    0x08, 0x14, 0x22, 0x31, 0x07, 0x06, 0x13, 0x05, 0x04, 0x12, 0x21, 0x03, 0x02, 0x11, 0x01,
};

constexpr FamilySet kFamilies{Plenivox10, Zwyn21, Zwyn22, Zwyn2, Plenivox1};
constexpr int kAddress = 0x1D;

}  // namespace

std::span<const std::uint8_t, ModulationTable::kSize> ModulationTable::Values() {
  return kValues;
}

std::uint8_t ModulationTable::ValueAt(int index) {
  return kValues[static_cast<std::size_t>(std::clamp(index, 0, kSize - 1))];
}

std::optional<int> ModulationTable::IndexOf(std::uint8_t value) {
  const auto* it = std::find(kValues.begin(), kValues.end(), value);
  if (it == kValues.end()) return std::nullopt;
  return static_cast<int>(it - kValues.begin());
}

int ModulationTable::SpecialAddressFor(FirmwareFamily family) {
  return kFamilies.Contains(family) ? kAddress : -1;
}

}  // namespace tw
