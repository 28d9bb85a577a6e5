// Built-in secrets and presets: the values the program offers before the user types their own.
// They live together here, so that they are found, reviewed and replaced in one place.
#pragma once

#include <string_view>

namespace tw {

// The bootloader PIN code offered by the "Enter PIN Code" dialog (8 hex digits, 4 bytes).
inline constexpr std::string_view kBootloaderPinPreset = "5C3E91A7";

}  // namespace tw
