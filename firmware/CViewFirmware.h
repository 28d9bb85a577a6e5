// The "Firmware" page: loads an encrypted firmware file and updates the reader's firmware
// through its bootloader (FirmwareLogic), with the file dialog, the password and PIN dialogs,
// the confirmation, the messages and the progress bar.
#pragma once

#include <memory>

#include "firmware/FirmwareLogic.h"
#include "pages/common/CViewPage.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class CPassword;
class CPINCode;

class CViewFirmware : public CViewPage, private tw::FirmwareDialogs {
  Q_OBJECT

 public:
  CViewFirmware(tw::PageContext& context, std::unique_ptr<tw::FirmwareHost> host, QWidget* parent = nullptr);
  ~CViewFirmware() override;

  void UpdateForReader() override;
  void SetDefaults() override;
  tw::SettingsSectionOwner& SettingsOwner() override;

  // Load Firmware after the file dialog, and Start Update after its button.
  void LoadFile(const QString& path);
  void StartUpdate();
  tw::FirmwareLogic& Logic() { return *logic_; }

 private:
  // Shows the boxes again once the logic has read its section.
  class SettingsForwarder final : public tw::SettingsSectionOwner {
   public:
    explicit SettingsForwarder(CViewFirmware& page) : page_(page) {}
    std::string_view SectionName() const override { return page_.logic_->SectionName(); }
    void StoreSection(tw::SettingsWriter& out) const override { page_.logic_->StoreSection(out); }
    void LoadSection(const tw::SettingsSection& section) override {
      page_.logic_->LoadSection(section);
      page_.ShowControls();
    }

   private:
    CViewFirmware& page_;
  };

  void LoadFirmware();
  void ShowControls();

  // tw::FirmwareDialogs
  bool AskPassword(tw::SecretText& password) override;
  bool AskPin(tw::SecretText& pin) override;
  bool ConfirmUpdate() override;
  void ShowMessage(const tw::FirmwareMessage& message) override;
  void SetProgressRange(int chunks) override;
  void SetProgress(int position) override;
  void Wait(std::chrono::milliseconds duration) override;

  std::unique_ptr<tw::FirmwareHost> host_;
  std::unique_ptr<tw::FirmwareLogic> logic_;
  QPushButton* load_;
  QLineEdit* path_;
  QPushButton* bootloaderVersion_;
  QPushButton* start_;
  QCheckBox* programMemory_;
  QCheckBox* eeprom_;
  QProgressBar* progress_;
  CPassword* password_;
  CPINCode* pin_;
  bool waitCursor_ = false;
  SettingsForwarder settings_{*this};
};
