// Built-in secrets and presets: the values the program offers before the user types their own.
// They live together here, so that they are found, reviewed and replaced in one place.
#pragma once

#include <string_view>

namespace tw {

// The bootloader PIN code offered by the "Enter PIN Code" dialog (8 hex digits, 4 bytes).
inline constexpr std::string_view kBootloaderPinPreset = "5C3E91A7";

// The login key the Key management page offers (32 hex digits, a 16-byte triple-DES key).
inline constexpr std::string_view kKeyManagementLoginKeyPreset = "7B2E05C9A1D4386F0E5A92C7B13D684E";

}  // namespace tw
