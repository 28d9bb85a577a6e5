// The 30 value bytes of the register page, whichever of them the open reader has, and one
// mark per byte in the same shape.
#pragma once

#include <array>
#include <cstdint>

#include "registers/RegisterTables.h"

namespace tw {

inline constexpr int kOperationModeBytes = 2;

template <typename T>
struct RegisterArrays {
  std::array<std::array<T, kRegisterSlots>, kRegisterTabs> registers{};
  std::array<T, kProtocolTabs> protocol{};
  // The second byte has no register on any family and stays 00h unless a settings file sets it.
  std::array<T, kOperationModeBytes> operationMode{};

  bool operator==(const RegisterArrays&) const = default;
};

using RegisterValues = RegisterArrays<std::uint8_t>;

// Set for a byte whose value is not known: its read failed and nothing has given it a value
// since. Such a byte is never written to a reader or a file.
using RegisterMarks = RegisterArrays<bool>;

}  // namespace tw
