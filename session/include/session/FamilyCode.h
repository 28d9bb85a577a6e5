// The application's family code of a reader, from its firmware version text. Pages enable
// their controls from it and the Register page picks its register layout by it.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw {

inline constexpr std::int32_t kFamilyNone = -1;     // no reader opened yet
inline constexpr std::int32_t kFamilyUnknown = 0;   // a firmware not in the table

// Serial readers: prefixes compared exactly (case matters); a later rule overrides an
// earlier one. "Bootloader" has no code of its own and gives kFamilyUnknown.
std::int32_t FamilyCodeFromVersion(std::string_view versionText);

// PC/SC readers: only the "Zwyn 2" family, compared ignoring case.
std::int32_t FamilyCodeFromPcscVersion(std::string_view versionText);

// A reader in its bootloader: the Firmware page is brought to the front.
bool IsBootloaderVersion(std::string_view versionText);

}  // namespace tw
