/*
 * Describes, for each firmware family code, where a simulated reader keeps its settings in EEPROM
 * and what those settings hold from the factory. Each layout is built once, on the first call to
 * layouts(), from constexpr tables. Every layout has a defaults table of address and value pairs.
 * The larger families may also have lists of registers and flags that can be set at once, plus the
 * bit that silences the startup message. forFamilyCode hands out references into the static table,
 * so they stay valid for the program's life. baudIndexFor and baudRateFor translate between line
 * rates and the index kept in the baud register.
 */
#include "sim/src/RegisterLayout.h"

#include <array>

namespace tw::sim {

namespace {

// The index stored in the baud register selects a rate from this list: 0 is 9600, 4 is 115200 and
// 6 is 460800. Each layout's highestBaudIndex caps how far it reaches.
constexpr std::array<int, 7> kBaudRates{9600, 19200, 38400, 57600, 115200, 230400, 460800};

using D = RegisterDefault;
using R = ImmediateRegister;
using F = ImmediateFlag;

// ---- factory values, one table per family code ----------------------------------------------
constexpr std::array kDefaults1{D{0x04, 0x01}, D{0x05, 0x01}, D{0x06, 0x00}};
// Each D pairs an EEPROM address with its factory value. ReaderState skips any address past the
// layout's EEPROM size.
constexpr std::array kDefaults2{D{0x04, 0x01}, D{0x05, 0x41}, D{0x06, 0x00}, D{0x07, 0xFF},
                                D{0x08, 0x00}};
constexpr std::array kDefaults3{D{0x0A, 0x01}, D{0x0B, 0x01}, D{0x0C, 0x00}, D{0x0D, 0xFE},
                                D{0x0E, 0x3F}, D{0x0F, 0x0A}, D{0x11, 0x00}, D{0x12, 0x01}};
constexpr std::array kDefaults4{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0E, 0xFF},
                                D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03}, D{0x12, 0x23},
                                D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25}, D{0x16, 0x00},
                                D{0x17, 0x05}, D{0x18, 0x50}, D{0x19, 0x10}};
constexpr std::array kDefaults5{D{0x0A, 0x01}, D{0x0B, 0x01}, D{0x0C, 0x00}, D{0x0E, 0xFF},
                                D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x00}, D{0x12, 0x01},
                                D{0x14, 0x06}, D{0x15, 0x00}, D{0x16, 0xC0}, D{0x17, 0x84},
                                D{0x18, 0x84}, D{0x19, 0xBE}, D{0x1A, 0xC4}, D{0x1B, 0xE3}};
constexpr std::array kDefaults6{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0D, 0x20},
                                D{0x0E, 0xFF}, D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03},
                                D{0x12, 0x23}, D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25},
                                D{0x16, 0x00}, D{0x17, 0x10}, D{0x18, 0x50}, D{0x19, 0x10},
                                D{0x1A, 0x20}, D{0x1B, 0x00}, D{0x1C, 0x00}, D{0x1D, 0x05},
                                D{0x1E, 0xEB}, D{0x1F, 0x00}};
constexpr std::array kDefaults7{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0E, 0xFF},
                                D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03}, D{0x12, 0x23},
                                D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25}, D{0x16, 0x00},
                                D{0x17, 0x10}, D{0x18, 0x50}, D{0x19, 0x10}, D{0x1D, 0x05},
                                D{0x1E, 0xEB}};
constexpr std::array kDefaults8{D{0x04, 0x01}, D{0x05, 0x01}, D{0x06, 0x00}, D{0x07, 0x10},
                                D{0x08, 0x10}, D{0x09, 0xFF}};
constexpr std::array kDefaults9{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0D, 0x20},
                                D{0x0E, 0xFF}, D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03},
                                D{0x12, 0x23}, D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25},
                                D{0x16, 0x00}, D{0x17, 0x10}, D{0x18, 0x50}, D{0x19, 0x10},
                                D{0x1B, 0x00}, D{0x1C, 0x00}, D{0x1D, 0x05}, D{0x1E, 0xEB},
                                D{0x1F, 0x00}};
constexpr std::array kDefaults10{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0D, 0x20},
                                 D{0x0E, 0xFF}, D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03},
                                 D{0x12, 0x27}, D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25},
                                 D{0x16, 0x00}, D{0x17, 0x10}, D{0x18, 0x10}, D{0x19, 0x10},
                                 D{0x1B, 0x00}, D{0x1C, 0x00}, D{0x1D, 0x05}, D{0x1E, 0xEB},
                                 D{0x1F, 0x00}, D{0x20, 0x00}};
constexpr std::array kDefaults11{D{0x0A, 0x01}, D{0x0B, 0x41}, D{0x0C, 0x00}, D{0x0D, 0x20},
                                 D{0x0E, 0xFF}, D{0x0F, 0x0A}, D{0x10, 0x00}, D{0x11, 0x03},
                                 D{0x12, 0x27}, D{0x13, 0x00}, D{0x14, 0x0A}, D{0x15, 0x25},
                                 D{0x16, 0x00}, D{0x17, 0x10}, D{0x18, 0x10}, D{0x19, 0x10},
                                 D{0x1A, 0x20}, D{0x1B, 0x00}, D{0x1C, 0x00}, D{0x1D, 0x05},
                                 D{0x1E, 0xEB}, D{0x1F, 0x00}, D{0x20, 0x00}};

// ---- registers that can be set at once ---------------------------------------------------
constexpr std::array kImmediate4{R{0, 0x0F}, R{1, 0x10}, R{2, 0x11}, R{3, 0x14},
                                 R{4, 0x15}, R{5, 0x17}, R{6, 0x18}, R{7, 0x19}};
// Family codes 4 and 7 each have their own list, while codes 9 and 10 share kImmediate9 and codes
// 6 and 11 share kImmediate6. An entry number found in several lists always names the same
// address; the lists differ only in which entries they include.
constexpr std::array kImmediate7{R{0, 0x0F}, R{1, 0x10}, R{2, 0x11}, R{3, 0x14}, R{4, 0x15},
                                 R{5, 0x17}, R{6, 0x18}, R{7, 0x19}, R{8, 0x16}, R{9, 0x1D},
                                 R{10, 0x1E}};
constexpr std::array kImmediate9{R{0, 0x0F}, R{1, 0x10},  R{2, 0x11},  R{3, 0x14},
                                 R{4, 0x15}, R{5, 0x17},  R{6, 0x18},  R{7, 0x19},
                                 R{8, 0x16}, R{9, 0x1D},  R{10, 0x1E}, R{12, 0x1C},
                                 R{13, 0x1F}, R{14, 0x0D}};
constexpr std::array kImmediate6{R{0, 0x0F},  R{1, 0x10},  R{2, 0x11},  R{3, 0x14},
                                 R{4, 0x15},  R{5, 0x17},  R{6, 0x18},  R{7, 0x19},
                                 R{8, 0x16},  R{9, 0x1D},  R{10, 0x1E}, R{11, 0x1A},
                                 R{12, 0x1C}, R{13, 0x1F}, R{14, 0x0D}};

// ---- flags that can be set at once ----------------------------------------------------------
constexpr std::array kFlags4{F{0, 0x0B, 2, 1}, F{1, 0x0B, 3, 1}, F{2, 0x0B, 4, 1},
                             F{3, 0x0B, 5, 1}, F{4, 0x0B, 6, 1}, F{5, 0x0B, 7, 1},
                             F{6, 0x13, 0, 1}, F{7, 0x13, 3, 1}, F{8, 0x13, 4, 2}};
// A flag number found in several families always points at the same register and bit. kFlags9 and
// kFlags10 leave out number 12, and only kFlags10 and kFlags11 add number 18 at register 0x20.
constexpr std::array kFlags7{F{0, 0x0B, 2, 1}, F{1, 0x0B, 3, 1}, F{2, 0x0B, 4, 1},
                             F{3, 0x0B, 5, 1}, F{4, 0x0B, 6, 1}, F{5, 0x0B, 7, 1},
                             F{6, 0x13, 0, 1}, F{7, 0x13, 3, 1}, F{8, 0x13, 4, 2},
                             F{9, 0x13, 6, 1}, F{10, 0x13, 7, 1}};
constexpr std::array kFlags6{F{0, 0x0B, 2, 1},  F{1, 0x0B, 3, 1},  F{2, 0x0B, 4, 1},
                             F{3, 0x0B, 5, 1},  F{4, 0x0B, 6, 1},  F{5, 0x0B, 7, 1},
                             F{6, 0x13, 0, 1},  F{7, 0x13, 3, 1},  F{8, 0x13, 4, 2},
                             F{9, 0x13, 6, 1},  F{10, 0x13, 7, 1}, F{11, 0x1B, 0, 1},
                             F{12, 0x1B, 1, 1}, F{13, 0x1B, 2, 1}, F{14, 0x1B, 3, 1},
                             F{15, 0x1B, 4, 1}, F{16, 0x1B, 5, 1}, F{17, 0x1B, 6, 1}};
constexpr std::array kFlags9{F{0, 0x0B, 2, 1},  F{1, 0x0B, 3, 1},  F{2, 0x0B, 4, 1},
                             F{3, 0x0B, 5, 1},  F{4, 0x0B, 6, 1},  F{5, 0x0B, 7, 1},
                             F{6, 0x13, 0, 1},  F{7, 0x13, 3, 1},  F{8, 0x13, 4, 2},
                             F{9, 0x13, 6, 1},  F{10, 0x13, 7, 1}, F{11, 0x1B, 0, 1},
                             F{13, 0x1B, 2, 1}, F{14, 0x1B, 3, 1}, F{15, 0x1B, 4, 1},
                             F{16, 0x1B, 5, 1}, F{17, 0x1B, 6, 1}};
constexpr std::array kFlags10{F{0, 0x0B, 2, 1},  F{1, 0x0B, 3, 1},  F{2, 0x0B, 4, 1},
                              F{3, 0x0B, 5, 1},  F{4, 0x0B, 6, 1},  F{5, 0x0B, 7, 1},
                              F{6, 0x13, 0, 1},  F{7, 0x13, 3, 1},  F{8, 0x13, 4, 2},
                              F{9, 0x13, 6, 1},  F{10, 0x13, 7, 1}, F{11, 0x1B, 0, 1},
                              F{13, 0x1B, 2, 1}, F{14, 0x1B, 3, 1}, F{15, 0x1B, 4, 1},
                              F{16, 0x1B, 5, 1}, F{17, 0x1B, 6, 1}, F{18, 0x20, 0, 1}};
constexpr std::array kFlags11{F{0, 0x0B, 2, 1},  F{1, 0x0B, 3, 1},  F{2, 0x0B, 4, 1},
                              F{3, 0x0B, 5, 1},  F{4, 0x0B, 6, 1},  F{5, 0x0B, 7, 1},
                              F{6, 0x13, 0, 1},  F{7, 0x13, 3, 1},  F{8, 0x13, 4, 2},
                              F{9, 0x13, 6, 1},  F{10, 0x13, 7, 1}, F{11, 0x1B, 0, 1},
                              F{12, 0x1B, 1, 1}, F{13, 0x1B, 2, 1}, F{14, 0x1B, 3, 1},
                              F{15, 0x1B, 4, 1}, F{16, 0x1B, 5, 1}, F{17, 0x1B, 6, 1},
                              F{18, 0x20, 0, 1}};

// "Dis. Startup Message": bit 1 of the second protocol register.
constexpr ImmediateFlag kQuietAt13{0xFF, 0x13, 1, 1};
// quietAfterReset reads only the address and bit of these quiet flags. Family code 5 keeps the bit
// in register 0x10, while the other large families that have one keep it in 0x13.
constexpr ImmediateFlag kQuietAt10{0xFF, 0x10, 1, 1};

// The small layout has 0x20 bytes of EEPROM, with the serial at addresses 0 to 3 and the station
// ID, protocol and baud registers right after. Its rates reach only index 3 (57600), and it sets
// no immediate registers, flags or quiet bit.
RegisterLayout smallLayout(std::span<const RegisterDefault> defaults) {
  RegisterLayout layout;
  layout.eepromSize = 0x20;
  layout.stationRegister = 0x04;
  layout.protocolRegister = 0x05;
  layout.baudRegister = 0x06;
  layout.serialRegisters = 4;
  layout.highestBaudIndex = 3;
  layout.defaults = defaults;
  return layout;
}

// The large layout has 0x40 bytes of EEPROM, with the serial at addresses 0 to 4 and the station,
// protocol and baud registers at 0x0A to 0x0C. The caller supplies the rate cap and the settable
// registers, flags and quiet bit, and any of these may be empty.
RegisterLayout largeLayout(std::span<const RegisterDefault> defaults, std::uint8_t highestBaudIndex,
                           std::span<const ImmediateRegister> registers,
                           std::span<const ImmediateFlag> flags,
                           std::optional<ImmediateFlag> quiet) {
  RegisterLayout layout;
  layout.eepromSize = 0x40;
  layout.stationRegister = 0x0A;
  layout.protocolRegister = 0x0B;
  layout.baudRegister = 0x0C;
  layout.serialRegisters = 5;
  layout.highestBaudIndex = highestBaudIndex;
  layout.defaults = defaults;
  layout.immediateRegisters = registers;
  layout.immediateFlags = flags;
  layout.startupMessageOff = quiet;
  return layout;
}

// The table is indexed by family code. Codes 1, 2 and 8 use the small layout and codes 3 to 7 and
// 9 to 11 the large one. Entry 0 is default-constructed, and forFamilyCode also returns it for
// codes out of range. C++ initializes a function-local static exactly once, even when first calls
// arrive concurrently.
const std::array<RegisterLayout, 12>& layouts() {
  static const std::array<RegisterLayout, 12> table{
      RegisterLayout{},
      smallLayout(kDefaults1),
      smallLayout(kDefaults2),
      largeLayout(kDefaults3, 3, {}, {}, std::nullopt),
      largeLayout(kDefaults4, 6, kImmediate4, kFlags4, kQuietAt13),
      // The family code 5 firmware runs up to 115200 Bd.
      largeLayout(kDefaults5, 4, {}, {}, kQuietAt10),
      largeLayout(kDefaults6, 6, kImmediate6, kFlags6, kQuietAt13),
      largeLayout(kDefaults7, 6, kImmediate7, kFlags7, kQuietAt13),
      smallLayout(kDefaults8),
      largeLayout(kDefaults9, 6, kImmediate9, kFlags9, kQuietAt13),
      largeLayout(kDefaults10, 6, kImmediate9, kFlags10, kQuietAt13),
      largeLayout(kDefaults11, 6, kImmediate6, kFlags11, kQuietAt13),
  };
  return table;
}

}  // namespace

// The search covers only indices up to highestBaudIndex, so a rate the family cannot run gives
// nullopt. For example, 230400 is index 5 in a large layout with cap 6, but gives nullopt in a
// small one with cap 3.
std::optional<std::uint8_t> RegisterLayout::baudIndexFor(int baudRate) const {
  for (std::size_t i = 0; i <= highestBaudIndex && i < kBaudRates.size(); ++i) {
    if (kBaudRates[i] == baudRate) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// This masks off the bits that are not the index, then falls back to 9600 for an index above the
// cap. For example, an index of 6 left after masking reads as 9600 when the cap is 4.
int RegisterLayout::baudRateFor(std::uint8_t registerValue) const {
  const auto index = static_cast<std::size_t>(registerValue & baudIndexMask());
  return index <= highestBaudIndex ? kBaudRates[index] : kBaudRates[0];
}

// A negative or too large code gets the default-constructed entry 0 instead of a read outside the
// table.
const RegisterLayout& RegisterLayout::forFamilyCode(int familyCode) {
  const auto& table = layouts();
  if (familyCode < 0 || static_cast<std::size_t>(familyCode) >= table.size()) return table[0];
  return table[static_cast<std::size_t>(familyCode)];
}

}  // namespace tw::sim
