// One "NAME=HEX" of `registers set`: which byte (or bits) of the open reader's registers it
// names and the value it gives them.
//
// NAME is, tried in this order and compared without regard to case, blanks and dots:
//  - the label of a plain register ("Station ID", "StationID", "baud rate");
//  - a protocol tab ("Prot. 1" .. "Prot. 4") for its whole byte;
//  - "Operation Mode" for the operation-mode register;
//  - an EEPROM address in hex ("0C", "0Ch", "0x0C");
//  - the label of protocol bits ("Protocol", "LED"); bits that share a label form one field
//    ("Rst. Recov. Time Mult." is two bits, 0..3).
// HEX is one or two hex digits ("0x" before or "h" after allowed); a bit field takes 0 up to
// its largest value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "registers/RegisterLayout.h"

namespace tw {
class RegisterPageLogic;
}

namespace tw::cli {

enum class RegisterField { Plain, Protocol, OperationMode, Bits };

struct RegisterAssignment {
  RegisterField field = RegisterField::Plain;
  int tab = 0;   // register tab (Plain) or protocol tab (Protocol, Bits), zero-based
  int slot = 0;  // Plain
  std::uint8_t mask = 0xFF;  // Bits: the bits of the protocol byte
  std::uint8_t value = 0;    // Bits: the field's value, from bit 0
  std::string name;          // how the listing names it
  std::uint8_t address = 0;
};

struct RegisterAssignmentResult {
  std::optional<RegisterAssignment> assignment;
  std::string error;  // set when the word names nothing or the value does not fit
};

// Checks the form NAME=HEX only; false when there is no "=" or either side is empty.
bool IsAssignmentWord(std::string_view word);

RegisterAssignmentResult ResolveAssignment(const RegisterLayout& layout, std::string_view word);

// Enters the value as the user would on the register page (the edit of the register, the
// protocol byte or the operation mode), so that the page's rules apply.
void ApplyAssignment(RegisterPageLogic& page, const RegisterAssignment& assignment);

// Two upper-case hex digits and "h": "0Ch".
std::string AddressText(std::uint8_t address);

}  // namespace tw::cli
