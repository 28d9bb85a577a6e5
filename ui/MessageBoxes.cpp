#include "ui/MessageBoxes.h"

#include <QMessageBox>

#include "ui/QtText.h"

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, tw::FromUtf8View(tw::kErrorTitle), text, QMessageBox::Ok,
                  parent);
  box.setObjectName(QStringLiteral("errorBox"));
  // Error texts may quote what the user typed (a port name); it is shown, never interpreted.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void ShowErrorBox(QWidget* parent, std::string_view text) {
  ShowErrorBox(parent, tw::FromUtf8View(text));
}
