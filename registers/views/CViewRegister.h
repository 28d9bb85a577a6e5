// The "Register" page: the open reader's EEPROM configuration registers, shown and edited
// through tw::RegisterPageLogic. The widgets only forward what the user does (typing, clicks,
// focus) to the logic and then show what it holds; texts the page sets itself never count as
// edits.
//
// The Edit Register window attaches itself to this page and follows its focused register edit.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>

#include "pages/common/CViewPage.h"
#include "registers/RegisterPageLogic.h"
#include "session/SettingsSectionOwner.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QRadioButton;
class QSlider;
class QTabBar;
class HexLineEdit;
class CEditRegister;

class CViewRegister : public CViewPage, private tw::SettingsSectionOwner {
  Q_OBJECT

 public:
  // The shell's settings commands, Apply Settings and baud rate follow the page's signals.
  explicit CViewRegister(tw::PageContext& context, QWidget* parent = nullptr);
  ~CViewRegister() override;

  // ---- CViewPage --------------------------------------------------------------------------
  void UpdateForReader() override;
  void SetDefaults() override;
  // Refuses (with a message naming them) while a register could not be read: a failed read
  // is never written back.
  bool ReadyToApplySettings() override;
  // Writes every register, then resets and reopens the reader so that they take effect. The
  // high-baud-rate question has been asked by then.
  void ApplySettings() override;
  bool CanSetImmediately() const override;
  void SetImmediately() override;
  tw::SettingsSectionOwner& SettingsOwner() override { return *this; }

  // The Edit Register window that follows this page's register edits; null detaches.
  void AttachEditRegister(CEditRegister* window);

  const tw::RegisterPageLogic& Logic() const { return logic_; }
  // Shows the logic's state in the widgets (and in the attached Edit Register window).
  void Redraw();

 signals:
  // The settings file and the factory defaults need a reader of a known family.
  void settingsCommandsEnabled(bool enabled);
  // Every register was written; the reader restarts with them.
  void settingsApplied();
  // After every redraw: the baud rate the page would write, then the commands' states.
  void baudChanged(std::int32_t baud);
  void commandStatesChanged();

 private:
  // ---- tw::SettingsSectionOwner -----------------------------------------------------------
  std::string_view SectionName() const override;
  void StoreSection(tw::SettingsWriter& out) const override;
  void LoadSection(const tw::SettingsSection& section) override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  QWidget* BuildProtocolGroup();
  QWidget* BuildBaudGroup();
  QWidget* BuildProtocolPanel();
  QWidget* BuildRegisterPanel();
  QWidget* BuildOperationModeGroup();
  void ConnectControls();

  void ShowLogic();
  void ShowCardTypes();
  void LogicChanged();

  tw::RegisterPageLogic logic_;
  QPointer<CEditRegister> editWindow_;
  bool redrawing_ = false;
  bool redrawAgain_ = false;

  QRadioButton* ascii_ = nullptr;
  QRadioButton* binary_ = nullptr;
  QSlider* baudSlider_ = nullptr;
  QLabel* baudText_ = nullptr;
  QLabel* statusText_ = nullptr;
  QTabBar* protocolTabs_ = nullptr;
  std::array<QCheckBox*, tw::kProtocolBits> bits_{};
  HexLineEdit* protocolEdit_ = nullptr;
  QTabBar* registerTabs_ = nullptr;
  std::array<QLabel*, tw::kRegisterSlots> labels_{};
  std::array<HexLineEdit*, tw::kRegisterSlots> edits_{};
  HexLineEdit* operationModeEdit_ = nullptr;
  QListWidget* cardTypes_ = nullptr;
};
