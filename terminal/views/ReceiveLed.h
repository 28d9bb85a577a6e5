// The Terminal's receive LED: dark green while idle, bright green when data came in, red when
// the answer's status reports a failure.
#pragma once

#include <QWidget>

#include "terminal/engine/TerminalControls.h"

class ReceiveLed : public QWidget {
  Q_OBJECT

 public:
  explicit ReceiveLed(QWidget* parent = nullptr);

  void SetState(tw::LedState state);
  tw::LedState State() const { return state_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  tw::LedState state_ = tw::LedState::Dark;
};
