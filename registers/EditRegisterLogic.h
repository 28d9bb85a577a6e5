// The Edit Register window without its widgets: it follows one register edit of the register
// page and edits its value through a hex box, a decimal box, a slider, a spin control or the
// factory value. Every change goes straight into the followed edit, where it counts as an
// ordinary edit.
//
// The "Modulation" register of some families is not edited linearly: slider and spin move
// through the 60-value ModulationTable, and a two-digit value outside that list becomes 3Fh.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "registers/RegisterEditTarget.h"
#include "session/FirmwareFamily.h"

namespace tw {

class EditRegisterLogic {
 public:
  static constexpr std::string_view kNoRegisterTitle = "Register";
  static constexpr std::string_view kNoDescription = "Description";

  // Starts following a register edit; `description` is the register's text without the
  // default sentence, which is added here.
  void Follow(RegisterEditTarget* target, int slot, std::string_view label, int address,
              std::uint8_t defaultValue, std::string_view description);
  // All controls enabled, range 0..255 at 0.
  void Enable();
  // All controls disabled and nothing followed.
  void Disable();
  // Which register (if any) the open reader's family edits through the list.
  void SetSpecialRegister(FirmwareFamily family);
  // Takes over the followed edit's text and sets range and position for it.
  void Refresh();
  // After every open and close of a reader.
  void AfterOpenOrClose(bool open);

  void OnHexChanged(std::string_view text);
  void OnDecimalChanged(std::string_view text);
  void OnSliderMoved(int position);
  void OnSpin(bool up);
  void OnDefault();

  bool Enabled() const { return enabled_; }
  const std::string& Title() const { return title_; }
  const std::string& Description() const { return description_; }
  const std::string& HexValueText() const { return hex_; }
  const std::string& DecimalText() const { return decimal_; }
  // Slider and spin share range and position.
  int RangeMaximum() const { return rangeMaximum_; }
  int Position() const { return position_; }
  bool HasTarget() const { return target_ != nullptr; }
  int TargetSlot() const { return slot_; }
  int CurrentAddress() const { return currentAddress_; }
  int SpecialAddress() const { return specialAddress_; }
  int SpecialIndex() const { return specialIndex_; }
  std::uint8_t DefaultValue() const { return default_; }

 private:
  bool IsSpecial() const;
  void PositionFor(std::uint8_t value);

  RegisterEditTarget* target_ = nullptr;
  int slot_ = -1;
  bool open_ = false;
  bool enabled_ = false;
  std::string title_{kNoRegisterTitle};
  std::string description_{kNoDescription};
  std::string hex_;
  std::string decimal_;
  int rangeMaximum_ = 255;
  int position_ = 0;
  std::uint8_t default_ = 0;
  int currentAddress_ = -1;
  int specialAddress_ = -1;
  int specialIndex_ = 0;
};

}  // namespace tw
