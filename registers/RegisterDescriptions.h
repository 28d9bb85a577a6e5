// The description text of every register slot, shown by the Edit Register window. Most
// registers share one text across families; a few families word theirs differently.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "session/FirmwareFamily.h"

namespace tw {

struct DescriptionRow {
  std::string_view label;
  FamilySet families;
  std::string_view text;
};

class RegisterDescriptions {
 public:
  static std::span<const DescriptionRow> All();
  // The text for a register label of a family; empty when the family has no such register.
  static std::string_view Find(FirmwareFamily family, std::string_view label);
  // The text as shown: followed by " Default value is %02Xh." with the factory value.
  static std::string WithDefault(std::string_view text, std::uint8_t defaultValue);
};

}  // namespace tw
