// The register page without its widgets: the 30 value bytes of the open reader's EEPROM
// configuration, what each control shows and whether it is enabled, the editing rules, and the
// read, write, defaults, immediate-set and settings operations.
//
// The view forwards every control event to an On... operation and then redraws from the
// getters. Texts set here do not count as edits unless an operation says so; the view must not
// feed them back as edit events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registers/RegisterCommands.h"
#include "registers/RegisterConnection.h"
#include "registers/RegisterEditTarget.h"
#include "registers/RegisterLayout.h"
#include "registers/RegisterReaderState.h"
#include "registers/RegisterSettingsSection.h"
#include "registers/RegisterValues.h"
#include "session/HighBaudQuestion.h"

namespace tw {

class EditRegisterLogic;

class RegisterPageLogic : public RegisterEditTarget {
 public:
  static constexpr std::string_view kOperationModeToolTip =
      "Defines the card type support on power up of the reader.";
  // How the page names the registers that have no label of their own.
  static constexpr std::string_view kOperationModeName = "Operation Mode";
  static std::string ProtocolName(int tab);  // "Prot. 1" .. "Prot. 4"
  // The baud text while the "Baud Rate" register is unknown.
  static constexpr std::string_view kUnknownBaudText = "Baud rate unknown";

  struct CardTypeItem {
    std::string label;
    bool selected = false;
  };

  RegisterPageLogic();
  // The Edit Register window keeps a pointer to the page it writes into.
  RegisterPageLogic(const RegisterPageLogic&) = delete;
  RegisterPageLogic& operator=(const RegisterPageLogic&) = delete;

  // The Edit Register window this page drives; may stay unset.
  void AttachEditRegister(EditRegisterLogic* window) { editRegister_ = window; }
  // Called after every change that counts as an edit (also those made through the Edit
  // Register window), so that the view can redraw.
  void SetChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }

  // ---- Operations for the application -------------------------------------------------------

  // After every open and close. When open, reads every register of the family through the
  // connection (null: nothing is read); when closed, empties the page. A register whose answer
  // holds no value is unknown (shown empty, never written); after a read that gets no answer
  // at all the remaining registers are not read and are unknown too.
  void Update(const RegisterReaderState& state, RegisterConnection* connection);

  // Set Factory Defaults: the family's factory values, PC/SC ones on PC/SC devices. Nothing is
  // written to the reader; the page counts as edited; no register is unknown any more.
  void SetDefaults();

  // The registers of the family whose value is unknown, by name ("Station ID", "Prot. 1",
  // "Operation Mode"), in write order. Apply Settings writes every register, so it is refused
  // while this is not empty.
  std::vector<std::string> UnknownRegisters() const;
  // The same joined for a message: "Station ID, Prot. 1"; empty when every value is known.
  std::string UnknownRegisterList() const;
  const RegisterMarks& Unknown() const { return unknown_; }

  // Apply Settings asks the high-baud question first when this is true; "No" cancels.
  bool AsksHighBaudQuestion() const { return AsksHighBaudRateQuestion(baud_); }
  // The writes Apply Settings sends, in order: plain, protocol, operation-mode registers;
  // none while a register is unknown.
  std::vector<RegisterCommand> WriteCommands() const;
  // Apply Settings: resynchronises a serial reader, sends WriteCommands (answers are read and
  // not evaluated) and clears the pending mark. The caller then resets and reconnects the
  // reader so that it restarts with the new settings. False, with nothing sent, while the page
  // is closed or a register is unknown.
  bool WriteRegisters(RegisterConnection& connection);

  // Set Register / Flag immediately is enabled while a serial reader is open, the page is
  // shown and a register edit or check box whose item has an immediate id has the focus.
  bool CanSetImmediately() const;
  std::optional<RegisterCommand> ImmediateCommand() const;
  // Resynchronises and sends ImmediateCommand; false when not enabled.
  bool SetImmediately(RegisterConnection& connection);

  // Unknown registers are left out: the file keeps no value that was never read.
  std::vector<SettingsPair> StoreSettings() const;
  // Loading writes nothing to the reader; the values it sets count as edits and are known.
  void LoadSettings(std::span<const SettingsPair> pairs);

  // ---- Control events -----------------------------------------------------------------------

  void OnPageShown(bool shown);
  void OnRegisterTabChanged(int tab);
  void OnProtocolTabChanged(int tab);
  void OnRegisterEditChanged(int slot, std::string_view text);
  void OnRegisterEditFocus(int slot);
  void OnRegisterEditFocusLost(int slot);
  void OnBitClicked(int bit, bool checked);
  void OnBitFocus(int bit);
  void OnBitFocusLost(int bit);
  void OnProtocolEditChanged(std::string_view text);
  void OnProtocolEditFocusLost();
  void OnOperationModeEditChanged(std::string_view text);
  void OnOperationModeEditFocusLost();
  void OnProtocolRadio(bool binary);
  void OnSliderMoved(int position);
  // `selected` holds one flag per list entry; `caret` is the entry the user clicked.
  void OnCardTypeSelectionChanged(const std::vector<bool>& selected, int caret);

  // ---- RegisterEditTarget -------------------------------------------------------------------

  std::string TargetText(int slot) const override;
  void SetTargetText(int slot, std::string_view text) override;

  // ---- What the controls show ---------------------------------------------------------------

  const RegisterValues& Values() const { return values_; }
  const RegisterReaderState& ReaderState() const { return state_; }
  const RegisterLayout& Layout() const { return *layout_; }
  int ShownRegisterTab() const { return shownRegisterTab_; }
  int ShownProtocolTab() const { return shownProtocolTab_; }

  const std::string& SlotLabel(int slot) const;
  const std::string& SlotText(int slot) const;
  bool SlotEnabled(int slot) const;
  // The value shown empty because it is not known (shown register tab, protocol tab).
  bool SlotUnknown(int slot) const;
  bool ShownProtocolUnknown() const;
  bool OperationModeUnknown() const;
  // "Prot. 1" unknown: the framing radios choose nothing.
  bool FramingUnknown() const;
  bool BaudUnknown() const;
  const std::string& BitLabel(int bit) const;
  bool BitChecked(int bit) const;
  bool BitsEnabled() const { return bitsEnabled_; }
  const std::string& ProtocolText() const { return protocolText_; }
  bool ProtocolEditEnabled() const { return protocolEnabled_; }
  const std::string& OperationModeText() const { return operationModeText_; }
  bool OperationModeEnabled() const { return operationModeEnabled_; }
  const std::vector<CardTypeItem>& CardTypes() const { return cardTypes_; }
  bool CardTypesEnabled() const { return cardTypesEnabled_; }
  bool BinaryChecked() const { return binaryChecked_; }
  bool RadiosEnabled() const { return radiosEnabled_; }
  int SliderMaximum() const { return sliderMaximum_; }
  int SliderPosition() const { return sliderPosition_; }
  const std::string& BaudText() const { return baudText_; }
  // The baud rate chosen on the page (the application's baud).
  std::int32_t Baud() const { return baud_; }
  const std::string& StatusText() const { return statusText_; }
  bool ApplyEnabled() const { return applyEnabled_; }
  bool Pending() const { return pending_; }
  // Set Factory Defaults, Open, Save and Save As.
  bool DocumentCommandsEnabled() const { return RegistersActive(); }
  int FocusedIndex() const { return focusedIndex_; }
  bool FocusOnRegister() const { return focusOnRegister_; }

 private:
  bool RegistersActive() const;
  RegisterFraming Framing() const;
  void ReadAll(RegisterConnection& connection);
  // Bytes marked in `given` received a value.
  void ForgetUnknown(const RegisterMarks& given);
  void Show();
  void ClearDisplay();
  void RefreshDerived();
  void MarkChanged();
  void SetBaudFromIndex(int index);
  std::string StatusFor(const RegisterReaderState& state) const;

  void FollowSlot(int slot);
  void RefreshEditRegister();
  void RepointEditRegister();

  RegisterReaderState state_;
  const RegisterLayout* layout_;
  RegisterValues values_;
  RegisterMarks unknown_;
  int shownRegisterTab_ = 0;
  int shownProtocolTab_ = 0;

  std::array<std::string, kRegisterSlots> slotLabel_;
  std::array<std::string, kRegisterSlots> slotText_;
  std::array<bool, kRegisterSlots> slotEnabled_{};
  std::array<std::string, kProtocolBits> bitLabel_;
  std::array<bool, kProtocolBits> bitChecked_{};
  bool bitsEnabled_ = false;
  std::string protocolText_;
  bool protocolEnabled_ = false;
  std::string operationModeText_;
  bool operationModeEnabled_ = false;
  std::vector<CardTypeItem> cardTypes_;
  bool cardTypesEnabled_ = false;
  bool binaryChecked_ = false;
  bool radiosEnabled_ = false;
  int sliderMaximum_ = 0;
  int sliderPosition_ = 0;
  std::string baudText_;
  std::int32_t baud_ = 9600;
  std::string statusText_;

  bool pageShown_ = false;
  bool applyEnabled_ = false;
  bool pending_ = false;
  int focusedIndex_ = -1;
  bool focusOnRegister_ = true;

  EditRegisterLogic* editRegister_ = nullptr;
  std::function<void()> changeListener_;
};

}  // namespace tw
