// The application's family code of a reader, from its firmware version text. Pages enable
// their controls from it and the Register page picks its register layout by it.
#pragma once

#include <string_view>

#include "session/FirmwareFamily.h"

namespace tw {

// Serial readers: prefixes compared exactly (case matters); a later rule overrides an
// earlier one. "Bootloader" has no code of its own and gives kFamilyUnknown.
FirmwareFamily FamilyCodeFromVersion(std::string_view versionText);

// PC/SC readers: only the "Zwyn 2" family, compared ignoring case.
FirmwareFamily FamilyCodeFromPcscVersion(std::string_view versionText);

// A reader in its bootloader: the Firmware page is brought to the front.
bool IsBootloaderVersion(std::string_view versionText);

}  // namespace tw
