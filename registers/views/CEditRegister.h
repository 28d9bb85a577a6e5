// The "Edit Register" floating window: follows the register edit of the Register page that last
// had the focus and edits its value with a hex box, a decimal box, a slider, a spin control or
// the factory value (tw::EditRegisterLogic). Every change goes straight into that edit, where it
// counts as an ordinary edit of the page.
#pragma once

#include <QPointer>

#include "registers/EditRegisterLogic.h"
#include "ui/ToolWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class HexLineEdit;
class CViewRegister;

class CEditRegister : public ToolWindow {
  Q_OBJECT

 public:
  static constexpr const char* kSliderToolTip = "Edit Register value with a sliding control.";
  static constexpr const char* kSpinToolTip = "Edit Register value with a spin control.";

  // Attaches itself to the Register page (none: it follows no page).
  CEditRegister(CViewRegister* page, QWidget* mainWindow);
  ~CEditRegister() override;

  // After every open and close; the Register page has pointed the logic at its register by
  // then.
  void UpdateForReader() { Redraw(); }

  tw::EditRegisterLogic& Logic() { return logic_; }
  const tw::EditRegisterLogic& Logic() const { return logic_; }
  // Shows the logic's state.
  void Redraw();

 private:
  void ConnectControls();

  tw::EditRegisterLogic logic_;
  QPointer<CViewRegister> page_;
  bool redrawing_ = false;

  QLabel* title_ = nullptr;
  QLineEdit* decimal_ = nullptr;
  HexLineEdit* hex_ = nullptr;
  QToolButton* spinUp_ = nullptr;
  QToolButton* spinDown_ = nullptr;
  QWidget* spin_ = nullptr;
  QSlider* slider_ = nullptr;
  QPushButton* default_ = nullptr;
  QLabel* description_ = nullptr;
};
