/*
 * Asks for the bootloader PIN through the shared secret-dialog helpers, which build the edit field
 * this dialog keeps.
 */
#include "firmware/CPINCode.h"

#include <QLineEdit>

#include "firmware/SecretDialog.h"

CPINCode::CPINCode(QWidget* parent)
    : QDialog(parent),
      edit_(tw::BuildSecretDialog(*this, "Enter PIN Code", "Enter PIN Code to activate the Bootloader.", 8)) {}

CPINCode::~CPINCode() = default;

bool CPINCode::Ask(tw::SecretText& pin) { return tw::RunSecretDialog(*this, *edit_, pin); }
