#include "registers/RegisterPageLogic.h"

#include <algorithm>

#include "registers/EditRegisterLogic.h"
#include "registers/RegisterDescriptions.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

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

// Calls fn(name, address, value byte, unknown mark) for every register of the layout in read
// and write order: plain registers tab by tab and slot by slot, then protocol registers, then
// operation mode. Names are the page's own: the label, "Prot. n", "Operation Mode".
template <typename Values, typename Marks, typename Fn>
void ForEachRegister(const RegisterLayout& layout, Values& values, Marks& marks, Fn&& fn) {
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const RegisterInfo* info = layout.Plain(tab, slot)) {
        fn(info->label, info->address, At(At(values.registers, tab), slot),
           At(At(marks.registers, tab), slot));
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    if (const ProtocolRegisterInfo* info = layout.Protocol(tab)) {
      fn(RegisterPageLogic::ProtocolName(tab), info->address, At(values.protocol, tab),
         At(marks.protocol, tab));
    }
  }
  if (const OperationModeInfo* mode = layout.OperationMode()) {
    fn(RegisterPageLogic::kOperationModeName, mode->address, values.operationMode[0],
       marks.operationMode[0]);
  }
}

}  // namespace

RegisterPageLogic::RegisterPageLogic() : layout_(&RegisterLayout::ForFamily(kFamilyNone)) {
  ClearDisplay();
}

// ---- Operations -----------------------------------------------------------------------------

void RegisterPageLogic::Update(const RegisterReaderState& state, RegisterConnection* connection) {
  state_ = state;
  layout_ = &RegisterLayout::ForFamily(state.family);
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
    unknown_ = RegisterMarks{};
    focusedIndex_ = -1;
    ClearDisplay();
  }

  if (editRegister_) {
    editRegister_->SetSpecialRegister(state.open ? state.family : kFamilyUnknown);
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
  unknown_ = RegisterMarks{};
  Show();
  RefreshEditRegister();
  MarkChanged();
}

std::vector<std::string> RegisterPageLogic::UnknownRegisters() const {
  std::vector<std::string> names;
  ForEachRegister(*layout_, values_, unknown_,
                  [&](std::string_view name, std::uint8_t, std::uint8_t, bool unknown) {
                    if (unknown) names.emplace_back(name);
                  });
  return names;
}

std::string RegisterPageLogic::UnknownRegisterList() const {
  std::string list;
  for (const std::string& name : UnknownRegisters()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

std::vector<RegisterCommand> RegisterPageLogic::WriteCommands() const {
  std::vector<RegisterCommand> commands;
  if (!UnknownRegisters().empty()) return commands;
  const RegisterFraming framing = Framing();
  ForEachRegister(*layout_, values_, unknown_,
                  [&](std::string_view, std::uint8_t address, std::uint8_t value, bool) {
                    commands.push_back(RegisterCommands::Write(framing, address, value));
                  });
  return commands;
}

bool RegisterPageLogic::WriteRegisters(RegisterConnection& connection) {
  if (!state_.open || !UnknownRegisters().empty()) return false;
  if (Framing() != RegisterFraming::Pcsc) connection.Resync();
  DataBuffer answer{};
  for (const RegisterCommand& command : WriteCommands()) {
    ClearData(answer);
    connection.Exchange(command.name, command.data, answer);
  }
  applyEnabled_ = false;
  pending_ = false;
  return true;
}

bool RegisterPageLogic::CanSetImmediately() const { return ImmediateCommand().has_value(); }

std::optional<RegisterCommand> RegisterPageLogic::ImmediateCommand() const {
  if (!state_.open || state_.deviceType != kDeviceSerial || !pageShown_ || focusedIndex_ < 0) {
    return std::nullopt;
  }
  const RegisterFraming framing = Framing();
  if (focusOnRegister_) {
    const RegisterInfo* info = layout_->Plain(shownRegisterTab_, focusedIndex_);
    if (!info || !SlotEnabled(focusedIndex_) || info->immediateId < 0 ||
        SlotUnknown(focusedIndex_)) {
      return std::nullopt;
    }
    return RegisterCommands::SetRegisterImmediately(
        framing, static_cast<std::uint8_t>(info->immediateId),
        At(At(values_.registers, shownRegisterTab_), focusedIndex_));
  }
  const ProtocolRegisterInfo* info = layout_->Protocol(shownProtocolTab_);
  if (!info || !bitsEnabled_ || focusedIndex_ >= kProtocolBits || ShownProtocolUnknown()) {
    return std::nullopt;
  }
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
  return RegisterSettingsSection::Store(values_, unknown_);
}

void RegisterPageLogic::LoadSettings(std::span<const SettingsPair> pairs) {
  RegisterMarks loaded;
  if (!RegisterSettingsSection::Load(pairs, values_, &loaded)) return;
  ForgetUnknown(loaded);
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
  At(At(values_.registers, shownRegisterTab_), slot) = HexByteValue(At(slotText_, slot));
  // An unknown register becomes known once the user gives it digits; an empty edit says nothing.
  if (!At(slotText_, slot).empty()) At(At(unknown_.registers, shownRegisterTab_), slot) = false;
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
  // An unknown register left empty stays unknown rather than becoming 00.
  if (state_.open && SlotEnabled(slot) && At(slotText_, slot).size() < kEditWidth &&
      !(SlotUnknown(slot) && At(slotText_, slot).empty())) {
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
  OnProtocolEditChanged(HexByteText(static_cast<std::uint8_t>(sum)));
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
  At(values_.protocol, shownProtocolTab_) = HexByteValue(protocolText_);
  if (!protocolText_.empty()) At(unknown_.protocol, shownProtocolTab_) = false;
  RefreshDerived();
  MarkChanged();
}

void RegisterPageLogic::OnProtocolEditFocusLost() {
  if (state_.open && protocolEnabled_ && protocolText_.size() < kEditWidth &&
      !(ShownProtocolUnknown() && protocolText_.empty())) {
    OnProtocolEditChanged(HexInputRule::PadLeft(protocolText_, kEditWidth));
  }
}

void RegisterPageLogic::OnOperationModeEditChanged(std::string_view text) {
  if (!operationModeEnabled_) return;
  operationModeText_ = EditText(text);
  values_.operationMode[0] = HexByteValue(operationModeText_);
  if (!operationModeText_.empty()) unknown_.operationMode[0] = false;
  RefreshDerived();
  MarkChanged();
}

void RegisterPageLogic::OnOperationModeEditFocusLost() {
  if (state_.open && operationModeEnabled_ && operationModeText_.size() < kEditWidth &&
      !(OperationModeUnknown() && operationModeText_.empty())) {
    OnOperationModeEditChanged(HexInputRule::PadLeft(operationModeText_, kEditWidth));
  }
}

void RegisterPageLogic::OnProtocolRadio(bool binary) {
  if (!radiosEnabled_) return;
  std::uint8_t& prot1 = values_.protocol[0];
  prot1 = static_cast<std::uint8_t>(binary ? (prot1 | kProtocolBit) : (prot1 & ~kProtocolBit));
  if (shownProtocolTab_ == 0 && protocolEnabled_) {
    OnProtocolEditChanged(HexByteText(prot1));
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
  At(unknown_.registers[0], kBaudSlot) = false;
  if (shownRegisterTab_ == 0 && SlotEnabled(kBaudSlot)) {
    OnRegisterEditChanged(kBaudSlot, HexByteText(static_cast<std::uint8_t>(position)));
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
      OnProtocolEditChanged(HexByteText(prot1));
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
  OnOperationModeEditChanged(HexByteText(static_cast<std::uint8_t>(mode)));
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

bool RegisterPageLogic::SlotUnknown(int slot) const {
  return SlotEnabled(slot) && At(At(unknown_.registers, shownRegisterTab_), slot);
}

bool RegisterPageLogic::ShownProtocolUnknown() const {
  return layout_->Protocol(shownProtocolTab_) && At(unknown_.protocol, shownProtocolTab_);
}

bool RegisterPageLogic::OperationModeUnknown() const {
  return layout_->OperationMode() && unknown_.operationMode[0];
}

bool RegisterPageLogic::FramingUnknown() const {
  return layout_->Protocol(0) && unknown_.protocol[0];
}

bool RegisterPageLogic::BaudUnknown() const {
  return layout_->Plain(0, kBaudSlot) && At(unknown_.registers[0], kBaudSlot);
}

std::string RegisterPageLogic::ProtocolName(int tab) { return "Prot. " + std::to_string(tab + 1); }

// ---- Internals ------------------------------------------------------------------------------

bool RegisterPageLogic::RegistersActive() const { return state_.open && layout_->HasRegisters(); }

RegisterFraming RegisterPageLogic::Framing() const {
  return RegisterCommands::FramingFor(state_.deviceType, state_.asciiFlag);
}

// A read that gets no answer at all leaves the line in doubt: its answer may still come and be
// taken for the next read's. The registers after it are therefore not read and stay unknown.
void RegisterPageLogic::ReadAll(RegisterConnection& connection) {
  const RegisterFraming framing = Framing();
  DataBuffer answer{};
  bool lineInDoubt = false;
  ForEachRegister(*layout_, values_, unknown_,
                  [&](std::string_view, std::uint8_t address, std::uint8_t& value, bool& unknown) {
                    value = 0;
                    unknown = true;
                    if (lineInDoubt) return;
                    const RegisterCommand command = RegisterCommands::Read(framing, address);
                    ClearData(answer);
                    connection.Exchange(command.name, command.data, answer);
                    if (const std::optional<std::uint8_t> read =
                            RegisterCommands::ReadValue(framing, answer)) {
                      value = *read;
                      unknown = false;
                    } else if (IsEmptyData(answer)) {
                      lineInDoubt = true;
                    }
                  });
}

void RegisterPageLogic::ForgetUnknown(const RegisterMarks& given) {
  auto clear = [](auto& marks, const auto& by) {
    for (std::size_t i = 0; i < marks.size(); ++i) {
      if (by[i]) marks[i] = false;
    }
  };
  for (std::size_t tab = 0; tab < unknown_.registers.size(); ++tab) {
    clear(unknown_.registers[tab], given.registers[tab]);
  }
  clear(unknown_.protocol, given.protocol);
  clear(unknown_.operationMode, given.operationMode);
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
    At(slotText_, slot) = info && !At(At(unknown_.registers, shownRegisterTab_), slot)
                              ? HexByteText(At(At(values_.registers, shownRegisterTab_), slot))
                              : "";
    At(slotEnabled_, slot) = info != nullptr;
  }

  const ProtocolRegisterInfo* protocol = active ? layout_->Protocol(shownProtocolTab_) : nullptr;
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    const bool labelled = protocol && !At(protocol->bits, bit).label.empty();
    At(bitLabel_, bit) =
        labelled ? std::string(At(protocol->bits, bit).label) : DefaultBitLabel(bit);
  }
  protocolEnabled_ = protocol != nullptr;
  protocolText_ = protocol && !ShownProtocolUnknown()
                      ? HexByteText(At(values_.protocol, shownProtocolTab_))
                      : "";

  const bool hasMode = active && layout_->OperationMode();
  operationModeEnabled_ = hasMode;
  operationModeText_ = hasMode && !OperationModeUnknown() ? HexByteText(values_.operationMode[0]) : "";

  cardTypes_.clear();
  for (const CardType& entry : layout_->CardTypes()) {
    cardTypes_.push_back({std::string(entry.label), false});
  }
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

// Check boxes, radio, slider and list from the value bytes. A control that changes only some
// bits of a byte whose value is unknown stays disabled and shows nothing, until the byte is
// given a whole value.
void RegisterPageLogic::RefreshDerived() {
  const bool active = RegistersActive();
  const bool protocolKnown = !ShownProtocolUnknown();
  const unsigned shownProtocol = At(values_.protocol, shownProtocolTab_);
  for (int bit = 0; bit < kProtocolBits; ++bit) {
    At(bitChecked_, bit) = protocolKnown && ((shownProtocol >> bit) & 1u) != 0;
  }
  bitsEnabled_ = protocolEnabled_ && protocolKnown;
  binaryChecked_ = !FramingUnknown() && (values_.protocol[0] & kProtocolBit) != 0;
  radiosEnabled_ = active && !FramingUnknown();

  const int index = At(values_.registers[0], kBaudSlot);
  SetBaudFromIndex(active && index <= layout_->HighestBaudIndex() ? index : 0);
  if (active && BaudUnknown()) baudText_ = kUnknownBaudText;

  const auto entries = layout_->CardTypes();
  const std::uint8_t mask = layout_->CardTypeProtocolMask();
  const bool listKnown = mask ? !FramingUnknown() : !OperationModeUnknown();
  for (std::size_t i = 0; i < cardTypes_.size() && i < entries.size(); ++i) {
    cardTypes_[i].selected = listKnown && (mask ? (values_.protocol[0] & mask) == entries[i].bit
                                                : (values_.operationMode[0] & entries[i].bit) != 0);
  }
  cardTypesEnabled_ = active && !cardTypes_.empty() && listKnown;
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
                        RegisterDescriptions::Find(layout_->Family(), info->label));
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
