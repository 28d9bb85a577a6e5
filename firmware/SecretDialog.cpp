#include "firmware/SecretDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "readerlib/BlockCipher.h"

namespace tw {

QLineEdit* BuildSecretDialog(QDialog& dialog, const QString& title, const QString& label, int maxLength) {
  dialog.setWindowTitle(title);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName("secret");
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(maxLength);
  auto* caption = new QLabel(label, &dialog);
  caption->setBuddy(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(caption);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  return edit;
}

bool RunSecretDialog(QDialog& dialog, QLineEdit& edit, SecretText& secret) {
  edit.setText(QString::fromLatin1(secret.View().data(), static_cast<qsizetype>(secret.View().size())));
  edit.selectAll();
  edit.setFocus();
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted) {
    QByteArray typed = edit.text().toLatin1();
    secret.Assign({typed.constData(), static_cast<std::size_t>(typed.size())});
    SecureWipe(typed.data(), static_cast<std::size_t>(typed.size()));
  }
  edit.clear();
  return accepted;
}

}  // namespace tw
