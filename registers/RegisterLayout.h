// The register layout of one reader family: which plain, protocol and operation-mode registers
// exist, where they lie in the EEPROM, their labels, factory values and immediate ids. Built
// once per family from RegisterTables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "registers/RegisterTables.h"

namespace tw {

struct RegisterInfo {
  std::string_view label;
  std::uint8_t address = 0;
  std::uint8_t defaultValue = 0;
  int immediateId = kNoImmediateId;
};

struct ProtocolRegisterInfo {
  std::uint8_t address = 0;
  std::uint8_t defaultValue = 0;
  BitRows bits{};
};

struct OperationModeInfo {
  std::uint8_t address = 0;
  std::uint8_t defaultValue = 0;
};

class RegisterLayout {
 public:
  // Only known families have registers (not Unknown, not None).
  static const RegisterLayout& ForFamily(FirmwareFamily family);

  FirmwareFamily Family() const { return family_; }
  bool HasRegisters() const { return IsKnownFamily(family_); }

  // Null where the slot or tab has no register (also for indexes out of range).
  const RegisterInfo* Plain(int tab, int slot) const;
  const ProtocolRegisterInfo* Protocol(int tab) const;
  const OperationModeInfo* OperationMode() const;

  // The operation-mode list in display order; empty for families without one.
  std::span<const CardType> CardTypes() const { return cardTypes_; }
  // Non-zero when the list is a single choice kept in these bits of the "Prot. 1" byte.
  std::uint8_t CardTypeProtocolMask() const { return cardTypeProtocolMask_; }

  // Highest "Baud Rate" register index the family accepts; 0 without registers.
  int HighestBaudIndex() const { return highestBaudIndex_; }

  // The factory value of the register at `address` whose table default is `normalDefault`;
  // readers behind PC/SC start with a few different values.
  std::uint8_t FactoryDefault(std::uint8_t address, std::uint8_t normalDefault, bool pcsc) const;

 private:
  explicit RegisterLayout(FirmwareFamily family);

  FirmwareFamily family_ = FirmwareFamily::Unknown;
  std::array<std::array<std::optional<RegisterInfo>, kRegisterSlots>, kRegisterTabs> plain_{};
  std::array<std::optional<ProtocolRegisterInfo>, kProtocolTabs> protocol_{};
  std::optional<OperationModeInfo> operationMode_;
  std::span<const CardType> cardTypes_;
  std::uint8_t cardTypeProtocolMask_ = 0;
  int highestBaudIndex_ = 0;
};

}  // namespace tw
