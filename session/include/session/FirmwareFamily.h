// The firmware family of the open reader, as the program numbers it from the reader's version
// text: pages enable their controls by it, the Register page picks its register layout and
// descriptions by it, and the register map's rows name the families they apply to.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tw {

enum class FirmwareFamily : std::int32_t {
  None = -1,     // no reader opened yet
  Unknown = 0,   // a firmware not in the table (a bootloader among them)
  Mifare014 = 1,
  Mifare015 = 2,
  Iso09 = 3,
  Zwyn20 = 4,
  Korvatin1 = 5,  // "KORVATIN 1" and "QVR 1"
  Plenivox10 = 6,
  Zwyn21 = 7,
  Mifare1 = 8,
  Zwyn22 = 9,
  Zwyn2 = 10,     // a later "Zwyn 2"
  Plenivox1 = 11, // a later "Plenivox 1"
};

inline constexpr FirmwareFamily kFamilyNone = FirmwareFamily::None;
inline constexpr FirmwareFamily kFamilyUnknown = FirmwareFamily::Unknown;
inline constexpr FirmwareFamily kFirstKnownFamily = FirmwareFamily::Mifare014;
inline constexpr FirmwareFamily kLastKnownFamily = FirmwareFamily::Plenivox1;

// The number the command-line tool prints and the tables are indexed by.
constexpr std::int32_t CodeOf(FirmwareFamily family) { return static_cast<std::int32_t>(family); }

// A number outside -1..11 is no family of ours: Unknown.
constexpr FirmwareFamily FamilyOfCode(std::int32_t code) {
  return code >= CodeOf(FirmwareFamily::None) && code <= CodeOf(kLastKnownFamily)
             ? static_cast<FirmwareFamily>(code)
             : FirmwareFamily::Unknown;
}

constexpr bool IsKnownFamily(FirmwareFamily family) {
  return CodeOf(family) >= CodeOf(kFirstKnownFamily) && CodeOf(family) <= CodeOf(kLastKnownFamily);
}

// The families a row of the register map applies to.
class FamilySet {
 public:
  constexpr FamilySet() = default;
  constexpr FamilySet(std::initializer_list<FirmwareFamily> families) {
    for (FirmwareFamily family : families) {
      if (IsKnownFamily(family)) bits_ = static_cast<std::uint16_t>(bits_ | 1u << CodeOf(family));
    }
  }

  constexpr bool Contains(FirmwareFamily family) const {
    return IsKnownFamily(family) && ((bits_ >> CodeOf(family)) & 1u) != 0;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const FamilySet&) const = default;

 private:
  std::uint16_t bits_ = 0;
};

}  // namespace tw
