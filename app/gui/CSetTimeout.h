// The "Set Communication Timeout" dialog: a slider and an edit box that follow each other,
// clamped to 100..10000 ms, and a "Default" button.
#pragma once

#include <QDialog>

#include "app/logic/TimeoutChoice.h"

class QLineEdit;
class QSlider;

class CSetTimeout : public QDialog {
  Q_OBJECT

 public:
  explicit CSetTimeout(std::uint32_t currentMs, QWidget* parent = nullptr);

  // The value OK stores.
  std::int32_t AcceptedMs() const { return choice_.AcceptedMs(); }

 private:
  void ShowChoice(bool text);

  tw::TimeoutChoice choice_;
  QSlider* slider_;
  QLineEdit* edit_;
  bool updating_ = false;
};
