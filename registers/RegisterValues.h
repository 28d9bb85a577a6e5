// The 30 value bytes of the register page, whichever of them the open reader has.
#pragma once

#include <array>
#include <cstdint>

#include "RegisterTables.h"

namespace tw {

inline constexpr int kOperationModeBytes = 2;

struct RegisterValues {
  std::array<std::array<std::uint8_t, kRegisterSlots>, kRegisterTabs> registers{};
  std::array<std::uint8_t, kProtocolTabs> protocol{};
  // The second byte has no register on any family and stays 00h unless a settings file sets it.
  std::array<std::uint8_t, kOperationModeBytes> operationMode{};

  bool operator==(const RegisterValues&) const = default;
};

}  // namespace tw
