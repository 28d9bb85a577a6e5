// The "About" box: the program's picture, its name, version and owners, and the reader
// library's version.
#pragma once

#include <QDialog>

class CAboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDialog(QWidget* parent = nullptr);

  QString Text() const;

 private:
  QString text_;
};
