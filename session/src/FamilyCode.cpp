#include "session/FamilyCode.h"

#include <array>
#include <span>

#include "session/AsciiText.h"

namespace tw {

namespace {

struct PrefixCode {
  std::string_view prefix;
  std::int32_t code;
};

// Within one rule the first matching prefix counts; the rules run in order and a later match
// replaces the code of an earlier one.
constexpr std::array<PrefixCode, 1> kMifare014{{{"Mifare 0.14", 1}}};
constexpr std::array<PrefixCode, 1> kMifare015{{{"Mifare 0.15", 2}}};
constexpr std::array<PrefixCode, 1> kIso09{{{"ISO 0.9v", 3}}};
constexpr std::array<PrefixCode, 4> kZwyn{
    {{"Zwyn 2.0", 4}, {"Zwyn 2.1", 7}, {"Zwyn 2.2", 9}, {"Zwyn 2", 10}}};
constexpr std::array<PrefixCode, 1> kKorvatin{{{"KORVATIN 1", 5}}};
constexpr std::array<PrefixCode, 1> kQvr{{{"QVR 1", 5}}};
constexpr std::array<PrefixCode, 2> kPlenivox{{{"Plenivox 1.0", 6}, {"Plenivox 1", 11}}};
constexpr std::array<PrefixCode, 1> kMifare1{{{"Mifare 1", 8}}};

constexpr std::array<std::span<const PrefixCode>, 8> kSerialRules{
    kMifare014, kMifare015, kIso09, kZwyn, kKorvatin, kQvr, kPlenivox, kMifare1};

}  // namespace

std::int32_t FamilyCodeFromVersion(std::string_view versionText) {
  std::int32_t code = kFamilyUnknown;
  for (std::span<const PrefixCode> rule : kSerialRules) {
    for (const PrefixCode& entry : rule) {
      if (versionText.starts_with(entry.prefix)) {
        code = entry.code;
        break;
      }
    }
  }
  return code;
}

std::int32_t FamilyCodeFromPcscVersion(std::string_view versionText) {
  for (const PrefixCode& entry : kZwyn) {
    if (StartsWithIgnoreCase(versionText, entry.prefix)) return entry.code;
  }
  return kFamilyUnknown;
}

bool IsBootloaderVersion(std::string_view versionText) {
  return versionText.starts_with("Bootloader");
}

}  // namespace tw
