// The shared part of the password and PIN dialogs: a hidden edit, OK and Cancel, and the
// typed text handed over as a SecretText with the widget's copy cleared.
#pragma once

#include <QString>

#include "firmware/FirmwareLogic.h"

class QDialog;
class QLineEdit;

namespace tw {

// Builds the dialog's layout around `label`; returns the edit.
QLineEdit* BuildSecretDialog(QDialog& dialog, const QString& title, const QString& label, int maxLength);
// Runs the dialog starting from `secret`'s text; on OK moves the edit's text into `secret`.
bool RunSecretDialog(QDialog& dialog, QLineEdit& edit, SecretText& secret);

}  // namespace tw
