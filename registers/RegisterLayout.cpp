#include "registers/RegisterLayout.h"

namespace tw {

const RegisterLayout& RegisterLayout::ForFamily(FirmwareFamily family) {
  // Indexed by the family's code; index 0 (Unknown) has no registers.
  static const auto layouts = [] {
    using enum FirmwareFamily;
    std::array<RegisterLayout, CodeOf(kLastKnownFamily) + 1> all = {
        RegisterLayout(Unknown),    RegisterLayout(Mifare014), RegisterLayout(Mifare015),
        RegisterLayout(Iso09),      RegisterLayout(Zwyn20),    RegisterLayout(Korvatin1),
        RegisterLayout(Plenivox10), RegisterLayout(Zwyn21),    RegisterLayout(Mifare1),
        RegisterLayout(Zwyn22),     RegisterLayout(Zwyn2),     RegisterLayout(Plenivox1),
    };
    return all;
  }();
  if (!IsKnownFamily(family)) return layouts[0];
  return layouts[static_cast<std::size_t>(CodeOf(family))];
}

RegisterLayout::RegisterLayout(FirmwareFamily family) : family_(family) {
  if (!IsKnownFamily(family)) return;

  std::array<bool, kRegisterTabs> tabTaken{};
  for (const RegisterTabRow& row : RegisterTables::RegisterTabs()) {
    if (!row.families.Contains(family) || row.tab < 0 || row.tab >= kRegisterTabs) continue;
    if (tabTaken[static_cast<std::size_t>(row.tab)]) continue;
    tabTaken[static_cast<std::size_t>(row.tab)] = true;
    auto& tab = plain_[static_cast<std::size_t>(row.tab)];
    for (const RegisterRow& reg : row.registers) {
      if (reg.slot < 0 || reg.slot >= kRegisterSlots) continue;
      RegisterInfo info{reg.label, reg.address, reg.defaultValue, reg.immediateId};
      for (const DefaultChange& change : row.changes) {
        if (change.label == reg.label) info.defaultValue = change.defaultValue;
      }
      tab[static_cast<std::size_t>(reg.slot)] = info;
    }
  }

  for (const ProtocolTabRow& row : RegisterTables::ProtocolTabs()) {
    if (!row.families.Contains(family) || row.tab < 0 || row.tab >= kProtocolTabs) continue;
    auto& slot = protocol_[static_cast<std::size_t>(row.tab)];
    if (slot) continue;
    ProtocolRegisterInfo info{row.address, row.defaultValue, *row.bits};
    for (const BitChange& change : row.changes) {
      if (change.bit >= 0 && change.bit < kProtocolBits) {
        info.bits[static_cast<std::size_t>(change.bit)] = change.row;
      }
    }
    slot = info;
  }

  for (const OperationModeRow& row : RegisterTables::OperationModes()) {
    if (row.families.Contains(family)) {
      operationMode_ = OperationModeInfo{row.address, row.defaultValue};
      break;
    }
  }

  for (const CardTypeListRow& row : RegisterTables::CardTypeLists()) {
    if (row.families.Contains(family)) {
      cardTypes_ = row.entries;
      cardTypeProtocolMask_ = row.protocolMask;
      break;
    }
  }

  for (const BaudLimitRow& row : RegisterTables::BaudLimits()) {
    if (row.families.Contains(family)) {
      highestBaudIndex_ = row.highestIndex;
      break;
    }
  }
}

const RegisterInfo* RegisterLayout::Plain(int tab, int slot) const {
  if (tab < 0 || tab >= kRegisterTabs || slot < 0 || slot >= kRegisterSlots) return nullptr;
  const auto& info = plain_[static_cast<std::size_t>(tab)][static_cast<std::size_t>(slot)];
  return info ? &*info : nullptr;
}

const ProtocolRegisterInfo* RegisterLayout::Protocol(int tab) const {
  if (tab < 0 || tab >= kProtocolTabs) return nullptr;
  const auto& info = protocol_[static_cast<std::size_t>(tab)];
  return info ? &*info : nullptr;
}

const OperationModeInfo* RegisterLayout::OperationMode() const {
  return operationMode_ ? &*operationMode_ : nullptr;
}

std::uint8_t RegisterLayout::FactoryDefault(std::uint8_t address, std::uint8_t normalDefault,
                                            bool pcsc) const {
  if (!pcsc) return normalDefault;
  for (const PcscDefaultRow& row : RegisterTables::PcscDefaults()) {
    if (row.families.Contains(family_) && row.address == address) {
      return row.orNormal ? static_cast<std::uint8_t>(normalDefault | row.value) : row.value;
    }
  }
  return normalDefault;
}

}  // namespace tw
