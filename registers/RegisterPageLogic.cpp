#include "RegisterPageLogic.h"

#include <algorithm>

#include "EditRegisterLogic.h"
#include "HexInputRule.h"
#include "HexText.h"
#include "RegisterDescriptions.h"

namespace tw {
namespace {

constexpr std::size_t kEditWidth = 2;
constexpr std::uint8_t kProtocolBit = 0x02;
constexpr int kBaudSlot = 1;  // "Baud Rate" is slot 2 of "Reg. 1" in every family

std::string EditText(std::string_view text) {
  std::string clean = HexInputRule::Filter(text, 0).text;
  if (clean.size() > kEditWidth) clean.resize(kEditWidth);
  return clean;
}

std::string DefaultBitLabel(int bit) { return "Bit " + std::to_string(bit + 1); }

std::int32_t BaudRateAt(int index) {
  const auto rates = RegisterTables::BaudRates();
  if (index < 0 || static_cast<std::size_t>(index) >= rates.size()) return rates[0];
  return rates[static_cast<std::size_t>(index)];
}

template <typename Array>
auto& At(Array& array, int index) {
  return array[static_cast<std::size_t>(index)];
}

// Calls fn(address, value byte) for every register of the layout in read and write order:
// plain registers tab by tab and slot by slot, then protocol registers, then operation mode.
template <typename Values, typename Fn>
void ForEachRegister(const RegisterLayout& layout, Values& values, Fn&& fn) {
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const RegisterInfo* info = layout.Plain(tab, slot)) {
        fn(info->address, At(At(values.registers, tab), slot));
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    if (const ProtocolRegisterInfo* info = layout.Protocol(tab)) {
      fn(info->address, At(values.protocol, tab));
    }
  }
  if (const OperationModeInfo* mode = layout.OperationMode()) {
    fn(mode->address, values.operationMode[0]);
  }
}

}  // namespace

RegisterPageLogic::RegisterPageLogic() : layout_(&RegisterLayout::ForFamily(-1)) {
  ClearDisplay();
}

// ---- Operations -----------------------------------------------------------------------------

void RegisterPageLogic::Update(const RegisterReaderState& state, RegisterConnection* connection) {
  state_ = state;
  layout_ = &RegisterLayout::ForFamily(state.familyCode);
  applyEnabled_ = false;
  pending_ = false;
  sliderMaximum_ = 0;
  SetBaudFromIndex(0);

  if (state.open) {
    if (connection) ReadAll(*connection);
    Show();
    statusText_ = StatusFor(state);
  } else {
    values_ = RegisterValues{};
    focusedIndex_ = -1;
    ClearDisplay();
  }

  if (editRegister_) {
    editRegister_->SetSpecialRegister(state.open ? state.familyCode : 0);
    if (state.open && SlotEnabled(0)) FollowSlot(0);
    editRegister_->AfterOpenOrClose(state.open);
  }
}

void RegisterPageLogic::SetDefaults() {
  if (!RegistersActive()) return;
  const bool pcsc = state_.deviceType != kDeviceSerial;
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const RegisterInfo* info = layout_->Plain(tab, slot)) {
        At(At(values_.registers, tab), slot) =
            layout_->FactoryDefault(info->address, info->defaultValue, pcsc);
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    if (const ProtocolRegisterInfo* info = layout_->Protocol(tab)) {
      At(values_.protocol, tab) = layout_->FactoryDefault(info->address, info->defaultValue, pcsc);
    }
  }
  const OperationModeInfo* mode = layout_->OperationMode();
  values_.operationMode[0] =
      mode ? layout_->FactoryDefault(mode->address, mode->defaultValue, pcsc) : 0;
  values_.operationMode[1] = 0;
  Show();
  RefreshEditRegister();
  MarkChanged();
}

std::vector<RegisterCommand> RegisterPageLogic::WriteCommands() const {
  std::vector<RegisterCommand> commands;
  const RegisterFraming framing = Framing();
  ForEachRegister(*layout_, values_, [&](std::uint8_t address, std::uint8_t value) {
    commands.push_back(RegisterCommands::Write(framing, address, value));
  });
  return commands;
}

void RegisterPageLogic::WriteRegisters(RegisterConnection& connection) {
  if (!state_.open) return;
  if (Framing() != RegisterFraming::Pcsc) connection.Resync();
  DataBuffer answer{};
  for (const RegisterCommand& command : WriteCommands()) {
    ClearData(answer);
    connection.Exchange(command.name, command.data, answer);
  }
  applyEnabled_ = false;
  pending_ = false;
}

bool RegisterPageLogic::CanSetImmediately() const { return ImmediateCommand().has_value(); }

std::optional<RegisterCommand> RegisterPageLogic::ImmediateCommand() const {
  if (!state_.open || state_.deviceType != kDeviceSerial || !pageShown_ || focusedIndex_ < 0) {
    return std::nullopt;
  }
  const RegisterFraming framing = Framing();
  if (focusOnRegister_) {
    const RegisterInfo* info = layout_->Plain(shownRegisterTab_, focusedIndex_);
    if (!info || !SlotEnabled(focusedIndex_) || info->immediateId < 0) return std::nullopt;
    return RegisterCommands::SetRegisterImmediately(
        framing, static_cast<std::uint8_t>(info->immediateId),
        At(At(values_.registers, shownRegisterTab_), focusedIndex_));
  }
  const ProtocolRegisterInfo* info = layout_->Protocol(shownProtocolTab_);
  if (!info || !bitsEnabled_ || focusedIndex_ >= kProtocolBits) return std::nullopt;
  const int id = At(info->bits, focusedIndex_).immediateId;
  if (id < 0) return std::nullopt;
  // A flag whose id covers several adjacent bits (the recovery-time multiplier) is sent as the
  // whole field.
  unsigned mask = 0;
  int lowest = kProtocolBits;
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    if (At(info->bits, bit).immediateId == id) {
      mask |= 1u << bit;
      lowest = std::min(lowest, bit);
    }
  }
  const unsigned byte = At(values_.protocol, shownProtocolTab_);
  return RegisterCommands::SetFlagImmediately(framing, static_cast<std::uint8_t>(id),
                                              static_cast<std::uint8_t>((byte & mask) >> lowest));
}

bool RegisterPageLogic::SetImmediately(RegisterConnection& connection) {
  const std::optional<RegisterCommand> command = ImmediateCommand();
  if (!command) return false;
  connection.Resync();
  connection.Send(command->name, command->data);
  return true;
}

std::vector<SettingsPair> RegisterPageLogic::StoreSettings() const {
  return RegisterSettingsSection::Store(values_);
}

void RegisterPageLogic::LoadSettings(std::span<const SettingsPair> pairs) {
  if (!RegisterSettingsSection::Load(pairs, values_)) return;
  Show();
  RefreshEditRegister();
  MarkChanged();
}

// ---- Control events -------------------------------------------------------------------------

void RegisterPageLogic::OnPageShown(bool shown) {
  pageShown_ = shown;
  if (shown) applyEnabled_ = pending_;
}

void RegisterPageLogic::OnRegisterTabChanged(int tab) {
  shownRegisterTab_ = std::clamp(tab, 0, kRegisterTabs - 1);
  Show();
  applyEnabled_ = pending_;
  RepointEditRegister();
}

void RegisterPageLogic::OnProtocolTabChanged(int tab) {
  shownProtocolTab_ = std::clamp(tab, 0, kProtocolTabs - 1);
  Show();
  applyEnabled_ = pending_;
  RepointEditRegister();
}

void RegisterPageLogic::OnRegisterEditChanged(int slot, std::string_view text) {
  if (!SlotEnabled(slot)) return;
  At(slotText_, slot) = EditText(text);
  At(At(values_.registers, shownRegisterTab_), slot) = HexText::ByteValue(At(slotText_, slot));
  RefreshDerived();
  RefreshEditRegister();
  MarkChanged();
}

void RegisterPageLogic::OnRegisterEditFocus(int slot) {
  if (slot < 0 || slot >= kRegisterSlots) return;
  focusOnRegister_ = true;
  focusedIndex_ = slot;
  FollowSlot(slot);
}

void RegisterPageLogic::OnRegisterEditFocusLost(int slot) {
  if (state_.open && SlotEnabled(slot) && At(slotText_, slot).size() < kEditWidth) {
    OnRegisterEditChanged(slot, HexInputRule::PadLeft(At(slotText_, slot), kEditWidth));
  }
  focusedIndex_ = -1;
}

void RegisterPageLogic::OnBitClicked(int bit, bool checked) {
  if (!bitsEnabled_ || bit < 0 || bit >= kProtocolBits) return;
  At(bitChecked_, bit) = checked;
  unsigned sum = 0;
  for (int n = 0; n < kProtocolBits; ++n) {
    if (At(bitChecked_, n)) sum |= 1u << n;
  }
  OnProtocolEditChanged(HexText::Byte(static_cast<std::uint8_t>(sum)));
}

void RegisterPageLogic::OnBitFocus(int bit) {
  if (bit < 0 || bit >= kProtocolBits) return;
  focusOnRegister_ = false;
  focusedIndex_ = bit;
}

void RegisterPageLogic::OnBitFocusLost(int /*bit*/) { focusedIndex_ = -1; }

void RegisterPageLogic::OnProtocolEditChanged(std::string_view text) {
  if (!protocolEnabled_) return;
  protocolText_ = EditText(text);
  At(values_.protocol, shownProtocolTab_) = HexText::ByteValue(protocolText_);
  RefreshDerived();
  MarkChanged();
}

void RegisterPageLogic::OnProtocolEditFocusLost() {
  if (state_.open && protocolEnabled_ && protocolText_.size() < kEditWidth) {
    OnProtocolEditChanged(HexInputRule::PadLeft(protocolText_, kEditWidth));
  }
}

void RegisterPageLogic::OnOperationModeEditChanged(std::string_view text) {
  if (!operationModeEnabled_) return;
  operationModeText_ = EditText(text);
  values_.operationMode[0] = HexText::ByteValue(operationModeText_);
  RefreshDerived();
  MarkChanged();
}

void RegisterPageLogic::OnOperationModeEditFocusLost() {
  if (state_.open && operationModeEnabled_ && operationModeText_.size() < kEditWidth) {
    OnOperationModeEditChanged(HexInputRule::PadLeft(operationModeText_, kEditWidth));
  }
}

void RegisterPageLogic::OnProtocolRadio(bool binary) {
  if (!radiosEnabled_) return;
  std::uint8_t& prot1 = values_.protocol[0];
  prot1 = static_cast<std::uint8_t>(binary ? (prot1 | kProtocolBit) : (prot1 & ~kProtocolBit));
  if (shownProtocolTab_ == 0 && protocolEnabled_) {
    OnProtocolEditChanged(HexText::Byte(prot1));
    return;
  }
  RefreshDerived();
  MarkChanged();
}

void RegisterPageLogic::OnSliderMoved(int position) {
  if (!state_.open || !RegistersActive()) return;
  position = std::clamp(position, 0, sliderMaximum_);
  SetBaudFromIndex(position);
  At(values_.registers[0], kBaudSlot) = static_cast<std::uint8_t>(position);
  if (shownRegisterTab_ == 0 && SlotEnabled(kBaudSlot)) {
    OnRegisterEditChanged(kBaudSlot, HexText::Byte(static_cast<std::uint8_t>(position)));
    return;
  }
  MarkChanged();
}

void RegisterPageLogic::OnCardTypeSelectionChanged(const std::vector<bool>& selected, int caret) {
  if (!cardTypesEnabled_) return;
  const auto entries = layout_->CardTypes();
  if (const std::uint8_t mask = layout_->CardTypeProtocolMask()) {
    if (caret < 0 || static_cast<std::size_t>(caret) >= entries.size()) return;
    std::uint8_t& prot1 = values_.protocol[0];
    prot1 = static_cast<std::uint8_t>((prot1 & ~mask) | (entries[static_cast<std::size_t>(caret)].bit & mask));
    if (shownProtocolTab_ == 0 && protocolEnabled_) {
      OnProtocolEditChanged(HexText::Byte(prot1));
      return;
    }
    RefreshDerived();
    MarkChanged();
    return;
  }
  unsigned mode = values_.operationMode[0];
  for (std::size_t i = 0; i < entries.size() && i < selected.size(); ++i) {
    mode = selected[i] ? (mode | entries[i].bit) : (mode & ~unsigned{entries[i].bit});
  }
  OnOperationModeEditChanged(HexText::Byte(static_cast<std::uint8_t>(mode)));
}

// ---- RegisterEditTarget ---------------------------------------------------------------------

std::string RegisterPageLogic::TargetText(int slot) const { return SlotText(slot); }

void RegisterPageLogic::SetTargetText(int slot, std::string_view text) {
  OnRegisterEditChanged(slot, text);
}

// ---- Display --------------------------------------------------------------------------------

const std::string& RegisterPageLogic::SlotLabel(int slot) const {
  static const std::string kNone;
  return slot >= 0 && slot < kRegisterSlots ? At(slotLabel_, slot) : kNone;
}

const std::string& RegisterPageLogic::SlotText(int slot) const {
  static const std::string kNone;
  return slot >= 0 && slot < kRegisterSlots ? At(slotText_, slot) : kNone;
}

bool RegisterPageLogic::SlotEnabled(int slot) const {
  return slot >= 0 && slot < kRegisterSlots && At(slotEnabled_, slot);
}

const std::string& RegisterPageLogic::BitLabel(int bit) const {
  static const std::string kNone;
  return bit >= 0 && bit < kProtocolBits ? At(bitLabel_, bit) : kNone;
}

bool RegisterPageLogic::BitChecked(int bit) const {
  return bit >= 0 && bit < kProtocolBits && At(bitChecked_, bit);
}

// ---- Internals ------------------------------------------------------------------------------

bool RegisterPageLogic::RegistersActive() const { return state_.open && layout_->HasRegisters(); }

RegisterFraming RegisterPageLogic::Framing() const {
  return RegisterCommands::FramingFor(state_.deviceType, state_.asciiFlag);
}

void RegisterPageLogic::ReadAll(RegisterConnection& connection) {
  const RegisterFraming framing = Framing();
  DataBuffer answer{};
  ForEachRegister(*layout_, values_, [&](std::uint8_t address, std::uint8_t& value) {
    const RegisterCommand command = RegisterCommands::Read(framing, address);
    ClearData(answer);
    connection.Exchange(command.name, command.data, answer);
    value = RegisterCommands::ReadValue(framing, answer);
  });
}

void RegisterPageLogic::Show() {
  if (!state_.open) {
    ClearDisplay();
    return;
  }
  const bool active = RegistersActive();
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    const RegisterInfo* info = active ? layout_->Plain(shownRegisterTab_, slot) : nullptr;
    At(slotLabel_, slot) = info ? std::string(info->label) : "Register";
    At(slotText_, slot) =
        info ? HexText::Byte(At(At(values_.registers, shownRegisterTab_), slot)) : "";
    At(slotEnabled_, slot) = info != nullptr;
  }

  const ProtocolRegisterInfo* protocol = active ? layout_->Protocol(shownProtocolTab_) : nullptr;
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    const bool labelled = protocol && !At(protocol->bits, bit).label.empty();
    At(bitLabel_, bit) =
        labelled ? std::string(At(protocol->bits, bit).label) : DefaultBitLabel(bit);
  }
  bitsEnabled_ = protocol != nullptr;
  protocolEnabled_ = protocol != nullptr;
  protocolText_ = protocol ? HexText::Byte(At(values_.protocol, shownProtocolTab_)) : "";

  const bool hasMode = active && layout_->OperationMode();
  operationModeEnabled_ = hasMode;
  operationModeText_ = hasMode ? HexText::Byte(values_.operationMode[0]) : "";

  cardTypes_.clear();
  for (const CardType& entry : layout_->CardTypes()) {
    cardTypes_.push_back({std::string(entry.label), false});
  }
  cardTypesEnabled_ = active && !cardTypes_.empty();
  radiosEnabled_ = active;
  sliderMaximum_ = active ? layout_->HighestBaudIndex() : 0;
  RefreshDerived();
}

void RegisterPageLogic::ClearDisplay() {
  for (int slot = 0; slot < kRegisterSlots; ++slot) {
    At(slotLabel_, slot) = "Register";
    At(slotText_, slot).clear();
    At(slotEnabled_, slot) = false;
  }
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    At(bitLabel_, bit) = DefaultBitLabel(bit);
    At(bitChecked_, bit) = false;
  }
  bitsEnabled_ = false;
  protocolText_.clear();
  protocolEnabled_ = false;
  operationModeText_.clear();
  operationModeEnabled_ = false;
  cardTypes_.clear();
  cardTypesEnabled_ = false;
  binaryChecked_ = false;
  radiosEnabled_ = false;
  sliderMaximum_ = 0;
  SetBaudFromIndex(0);
  statusText_.clear();
}

// Check boxes, radio, slider and list from the value bytes.
void RegisterPageLogic::RefreshDerived() {
  const unsigned shownProtocol = At(values_.protocol, shownProtocolTab_);
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    At(bitChecked_, bit) = ((shownProtocol >> bit) & 1u) != 0;
  }
  binaryChecked_ = (values_.protocol[0] & kProtocolBit) != 0;

  const int index = At(values_.registers[0], kBaudSlot);
  SetBaudFromIndex(RegistersActive() && index <= layout_->HighestBaudIndex() ? index : 0);

  const auto entries = layout_->CardTypes();
  const std::uint8_t mask = layout_->CardTypeProtocolMask();
  for (std::size_t i = 0; i < cardTypes_.size() && i < entries.size(); ++i) {
    cardTypes_[i].selected = mask ? (values_.protocol[0] & mask) == entries[i].bit
                                  : (values_.operationMode[0] & entries[i].bit) != 0;
  }
}

void RegisterPageLogic::MarkChanged() {
  pending_ = true;
  if (pageShown_) applyEnabled_ = true;
  if (changeListener_) changeListener_();
}

void RegisterPageLogic::SetBaudFromIndex(int index) {
  sliderPosition_ = index;
  baud_ = BaudRateAt(index);
  baudText_ = std::to_string(baud_) + " Baud";
}

std::string RegisterPageLogic::StatusFor(const RegisterReaderState& state) const {
  if (state.deviceType != kDeviceSerial) return "active: USB";
  return "active: " + std::to_string(state.portBaudRate) + " Baud" +
         (state.asciiFlag ? " ASCII" : " binary");
}

void RegisterPageLogic::FollowSlot(int slot) {
  if (!editRegister_) return;
  const RegisterInfo* info = layout_->Plain(shownRegisterTab_, slot);
  if (!info || !SlotEnabled(slot)) return;
  const bool pcsc = state_.deviceType != kDeviceSerial;
  editRegister_->Follow(this, slot, info->label, info->address,
                        layout_->FactoryDefault(info->address, info->defaultValue, pcsc),
                        RegisterDescriptions::Find(layout_->FamilyCode(), info->label));
}

void RegisterPageLogic::RefreshEditRegister() {
  if (editRegister_) editRegister_->Refresh();
}

// After a tab change the window follows the edit in the focused (or last followed) slot, or
// the nearest lower slot that has a register.
void RegisterPageLogic::RepointEditRegister() {
  if (!editRegister_) return;
  int slot = focusOnRegister_ && focusedIndex_ >= 0 ? focusedIndex_ : editRegister_->TargetSlot();
  for (; slot >= 0; --slot) {
    if (SlotEnabled(slot)) {
      FollowSlot(slot);
      return;
    }
  }
  editRegister_->Disable();
}

}  // namespace tw
