// The "DES Encryption / Decryption" floating window, the DES calculator: a key and data in
// hex, Encrypt / Decrypt with DES or two-key triple DES in CBC or ECB mode, and the rating of
// each key half against the DES weak and semi-weak keys. The rules are DesToolLogic's; this
// view only moves texts between the controls and the logic. It never talks to a reader.
#pragma once

#include "destool/DesToolLogic.h"
#include "ui/ToolWindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDESTool : public ToolWindow {
  Q_OBJECT

 public:
  explicit CDESTool(QWidget* mainWindow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QComboBox* MakeTextBox(const QString& name);
  // Fills the key up, puts it back when that changed it, and rates both halves.
  std::string NormaliseKeyField();
  // Fills the data up and puts it back when that changed it.
  std::string NormaliseDataField();
  void Run(tw::destool::Direction direction);
  static void MoveToTopOfList(QComboBox* box, const std::string& text);

  QComboBox* key_ = nullptr;
  QComboBox* data_ = nullptr;
  QLabel* leftStrength_ = nullptr;
  QLabel* rightStrength_ = nullptr;
  QPushButton* encrypt_ = nullptr;
  QPushButton* decrypt_ = nullptr;
  QCheckBox* cbc_ = nullptr;
  QLineEdit* result_ = nullptr;
};
