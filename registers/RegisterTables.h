// The register map of every reader family, as data.
//
// Rows name the families they apply to. A family that shares a tab with another family but
// differs in a few factory values refers to the same register rows and lists only the
// differing defaults, so a value is written down once. RegisterLayout resolves the rows into
// the layout of one family.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "session/FirmwareFamily.h"

namespace tw {

inline constexpr int kRegisterTabs = 3;
inline constexpr int kRegisterSlots = 8;
inline constexpr int kProtocolTabs = 4;
inline constexpr int kProtocolBits = 8;
inline constexpr int kNoImmediateId = -1;

// One plain register on a "Reg." tab; slot is zero-based.
struct RegisterRow {
  int slot;
  std::string_view label;
  std::uint8_t address;
  std::uint8_t defaultValue;
  int immediateId;
};

// A factory value that differs from the shared rows, found by the register's label.
struct DefaultChange {
  std::string_view label;
  std::uint8_t defaultValue;
};

struct RegisterTabRow {
  FamilySet families;
  int tab;  // zero-based: "Reg. 1" is 0
  std::span<const RegisterRow> registers;
  std::span<const DefaultChange> changes;
};

// One check box of a protocol register; an empty label shows as "Bit n".
struct BitRow {
  std::string_view label;
  int immediateId;
};

using BitRows = std::array<BitRow, kProtocolBits>;

// A bit that differs from the shared bit rows (zero-based bit number).
struct BitChange {
  int bit;
  BitRow row;
};

struct ProtocolTabRow {
  FamilySet families;
  int tab;  // zero-based: "Prot. 1" is 0
  std::uint8_t address;
  std::uint8_t defaultValue;
  const BitRows* bits;
  std::span<const BitChange> changes;
};

struct OperationModeRow {
  FamilySet families;
  std::uint8_t address;
  std::uint8_t defaultValue;
};

// One card type of the operation-mode list.
struct CardType {
  std::string_view label;
  std::uint8_t bit;
};

// protocolMask 0: the entries stand for bits of the operation-mode register (several may be
// chosen). Otherwise the list is a single choice kept in these bits of the "Prot. 1" byte.
struct CardTypeListRow {
  FamilySet families;
  std::span<const CardType> entries;
  std::uint8_t protocolMask;
};

struct BaudLimitRow {
  FamilySet families;
  int highestIndex;
};

// Factory values of readers behind PC/SC. With orNormal the value is added to the normal
// default's bits instead of replacing it.
struct PcscDefaultRow {
  FamilySet families;
  std::uint8_t address;
  std::uint8_t value;
  bool orNormal;
};

class RegisterTables {
 public:
  static std::span<const RegisterTabRow> RegisterTabs();
  static std::span<const ProtocolTabRow> ProtocolTabs();
  static std::span<const OperationModeRow> OperationModes();
  static std::span<const CardTypeListRow> CardTypeLists();
  static std::span<const BaudLimitRow> BaudLimits();
  static std::span<const PcscDefaultRow> PcscDefaults();
  // Baud rate of each "Baud Rate" register index, 0 = 9600.
  static std::span<const std::int32_t> BaudRates();
};

}  // namespace tw
