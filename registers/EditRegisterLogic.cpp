#include "registers/EditRegisterLogic.h"

#include <algorithm>

#include "registers/ModulationTable.h"
#include "registers/RegisterDescriptions.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

namespace tw {
namespace {

constexpr std::size_t kHexWidth = 2;
constexpr std::size_t kDecimalWidth = 3;
constexpr int kByteMaximum = 255;

std::string HexBoxText(std::string_view text) {
  std::string clean = HexInputRule::Filter(text, 0).text;
  if (clean.size() > kHexWidth) clean.resize(kHexWidth);
  return clean;
}

std::string DecimalBoxText(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9' && digits.size() < kDecimalWidth) digits += c;
  }
  return digits;
}

// Leading digits; the box holds at most three, so no overflow.
int DecimalNumber(std::string_view text) {
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || value > 99999) break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

void EditRegisterLogic::Follow(RegisterEditTarget* target, int slot, std::string_view label,
                               int address, std::uint8_t defaultValue,
                               std::string_view description) {
  target_ = target;
  slot_ = target ? slot : -1;
  title_ = std::string(label) + " (" + HexByteText(static_cast<std::uint8_t>(address)) + "h)";
  currentAddress_ = address;
  default_ = defaultValue;
  description_ = RegisterDescriptions::WithDefault(description, defaultValue);
  // Following a register again after none was followed brings the controls back.
  if (open_ && !enabled_) Enable();
  Refresh();
}

void EditRegisterLogic::Enable() {
  enabled_ = true;
  rangeMaximum_ = kByteMaximum;
  position_ = 0;
}

void EditRegisterLogic::Disable() {
  enabled_ = false;
  target_ = nullptr;
  slot_ = -1;
  title_ = kNoRegisterTitle;
  description_ = kNoDescription;
  default_ = 0;
  currentAddress_ = -1;
  specialIndex_ = 0;
  hex_.clear();
  decimal_.clear();
}

void EditRegisterLogic::SetSpecialRegister(FirmwareFamily family) {
  specialAddress_ = ModulationTable::SpecialAddressFor(family);
}

void EditRegisterLogic::Refresh() {
  if (!target_) {
    Disable();
    return;
  }
  rangeMaximum_ = IsSpecial() ? ModulationTable::kSize - 1 : kByteMaximum;
  const std::string targetText = target_->TargetText(slot_);
  if (hex_ != targetText) {
    OnHexChanged(targetText);
  } else if (enabled_) {
    PositionFor(HexByteValue(hex_));
  }
  decimal_ = hex_.empty() ? std::string() : std::to_string(HexByteValue(hex_));
}

void EditRegisterLogic::AfterOpenOrClose(bool open) {
  open_ = open;
  if (!open) SetSpecialRegister(kFamilyUnknown);
  if (open && target_) {
    Enable();
  } else {
    Disable();
  }
  Refresh();
}

void EditRegisterLogic::OnHexChanged(std::string_view text) {
  hex_ = HexBoxText(text);
  if (!enabled_) {
    hex_.clear();
    return;
  }
  std::uint8_t value = HexByteValue(hex_);
  if (IsSpecial() && hex_.size() == kHexWidth && !ModulationTable::IndexOf(value)) {
    specialIndex_ = 0;
    value = ModulationTable::ValueAt(0);
    hex_ = HexByteText(value);
  }
  PositionFor(value);
  if (target_ && HexByteValue(target_->TargetText(slot_)) != value) {
    target_->SetTargetText(slot_, hex_);
  }
  if (DecimalNumber(decimal_) != value) decimal_ = std::to_string(value);
}

void EditRegisterLogic::OnDecimalChanged(std::string_view text) {
  decimal_ = DecimalBoxText(text);
  if (!enabled_) {
    decimal_ = "0";
    return;
  }
  const int typed = DecimalNumber(decimal_);
  const auto value = static_cast<std::uint8_t>(std::clamp(typed, 0, kByteMaximum));
  const std::string hex = HexByteText(value);
  if (hex != hex_) OnHexChanged(hex);
  // A number above 255 shows as the 255 it was clamped to.
  if (typed != value) decimal_ = std::to_string(value);
}

void EditRegisterLogic::OnSliderMoved(int position) {
  if (!enabled_) return;
  position = std::clamp(position, 0, rangeMaximum_);
  std::uint8_t value = static_cast<std::uint8_t>(position);
  if (IsSpecial()) {
    specialIndex_ = position;
    value = ModulationTable::ValueAt(position);
  }
  OnHexChanged(HexByteText(value));
  position_ = position;
  decimal_ = std::to_string(value);
}

void EditRegisterLogic::OnSpin(bool up) {
  if (!enabled_) return;
  std::uint8_t value = 0;
  if (IsSpecial()) {
    specialIndex_ = std::clamp(specialIndex_ + (up ? 1 : -1), 0, ModulationTable::kSize - 1);
    value = ModulationTable::ValueAt(specialIndex_);
  } else {
    const int current = HexByteValue(hex_);
    value = static_cast<std::uint8_t>(std::clamp(current + (up ? 1 : -1), 0, kByteMaximum));
  }
  OnHexChanged(HexByteText(value));
  decimal_ = std::to_string(value);
}

void EditRegisterLogic::OnDefault() {
  if (!enabled_) return;
  OnHexChanged(HexByteText(default_));
}

bool EditRegisterLogic::IsSpecial() const {
  return specialAddress_ >= 0 && currentAddress_ == specialAddress_;
}

void EditRegisterLogic::PositionFor(std::uint8_t value) {
  if (IsSpecial()) {
    if (const auto index = ModulationTable::IndexOf(value)) {
      specialIndex_ = *index;
      position_ = *index;
    }
  } else {
    position_ = value;
  }
}

}  // namespace tw
