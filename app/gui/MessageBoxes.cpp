#include "MessageBoxes.h"

#include <QMessageBox>

#include "session/ConnectionMessages.h"

QString FromUtf8View(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, FromUtf8View(tw::kErrorTitle), text, QMessageBox::Ok,
                  parent);
  box.setObjectName(QStringLiteral("errorBox"));
  box.exec();
}

void ShowErrorBox(QWidget* parent, std::string_view text) {
  ShowErrorBox(parent, FromUtf8View(text));
}
