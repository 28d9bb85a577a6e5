#include "session/FamilyCode.h"

#include <array>
#include <span>

#include "session/AsciiText.h"

namespace tw {

namespace {

using enum FirmwareFamily;

struct PrefixCode {
  std::string_view prefix;
  FirmwareFamily family;
};

// Within one rule the first matching prefix counts; the rules run in order and a later match
// replaces the code of an earlier one.
constexpr std::array<PrefixCode, 1> kMifare014{{{"Mifare 0.14", Mifare014}}};
constexpr std::array<PrefixCode, 1> kMifare015{{{"Mifare 0.15", Mifare015}}};
constexpr std::array<PrefixCode, 1> kIso09{{{"ISO 0.9v", Iso09}}};
constexpr std::array<PrefixCode, 4> kZwyn{
    {{"Zwyn 2.0", Zwyn20}, {"Zwyn 2.1", Zwyn21}, {"Zwyn 2.2", Zwyn22}, {"Zwyn 2", Zwyn2}}};
constexpr std::array<PrefixCode, 1> kKorvatin{{{"KORVATIN 1", Korvatin1}}};
constexpr std::array<PrefixCode, 1> kQvr{{{"QVR 1", Korvatin1}}};
constexpr std::array<PrefixCode, 2> kPlenivox{{{"Plenivox 1.0", Plenivox10}, {"Plenivox 1", Plenivox1}}};
constexpr std::array<PrefixCode, 1> kMifare1{{{"Mifare 1", Mifare1}}};

constexpr std::array<std::span<const PrefixCode>, 8> kSerialRules{
    kMifare014, kMifare015, kIso09, kZwyn, kKorvatin, kQvr, kPlenivox, kMifare1};

}  // namespace

FirmwareFamily FamilyCodeFromVersion(std::string_view versionText) {
  FirmwareFamily family = kFamilyUnknown;
  for (std::span<const PrefixCode> rule : kSerialRules) {
    for (const PrefixCode& entry : rule) {
      if (versionText.starts_with(entry.prefix)) {
        family = entry.family;
        break;
      }
    }
  }
  return family;
}

FirmwareFamily FamilyCodeFromPcscVersion(std::string_view versionText) {
  for (const PrefixCode& entry : kZwyn) {
    if (StartsWithIgnoreCase(versionText, entry.prefix)) return entry.family;
  }
  return kFamilyUnknown;
}

bool IsBootloaderVersion(std::string_view versionText) {
  return versionText.starts_with("Bootloader");
}

}  // namespace tw
