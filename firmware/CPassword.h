// "Enter Password": the password of an encrypted firmware file (at most 16 characters, hidden).
#pragma once

#include <QDialog>

#include "firmware/FirmwareLogic.h"

class QLineEdit;

class CPassword : public QDialog {
  Q_OBJECT

 public:
  explicit CPassword(QWidget* parent = nullptr);
  ~CPassword() override;

  // Runs the dialog; on OK the typed text goes into `password` and the edit is cleared.
  bool Ask(tw::SecretText& password);
  QLineEdit* Edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};
