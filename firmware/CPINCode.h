// "Enter PIN Code": the bootloader PIN (8 hex digits, hidden), offered with the preset.
#pragma once

#include <QDialog>

#include "firmware/FirmwareLogic.h"

class QLineEdit;

class CPINCode : public QDialog {
  Q_OBJECT

 public:
  explicit CPINCode(QWidget* parent = nullptr);
  ~CPINCode() override;

  // Shows `pin` as the initial text; on OK the typed text replaces it.
  bool Ask(tw::SecretText& pin);
  QLineEdit* Edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};
