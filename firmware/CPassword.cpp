/*
 * Asks for an encrypted firmware file's password through the shared secret-dialog helpers, with
 * the bootloader's password length passed as the limit.
 */
#include "firmware/CPassword.h"

#include <QLineEdit>

#include "firmware/SecretDialog.h"
#include "readerlib/Bootloader.h"

CPassword::CPassword(QWidget* parent)
    : QDialog(parent),
      edit_(tw::BuildSecretDialog(*this, "Enter Password", "&Enter Password",
                                  static_cast<int>(tw::kFirmwarePasswordMaxLength))) {}

CPassword::~CPassword() = default;

bool CPassword::Ask(tw::SecretText& password) {
  // Emptied first, so the dialog never starts from text left in `password` from earlier.
  password.Assign({});
  return tw::RunSecretDialog(*this, *edit_, password);
}
