// The "Open Reader manual" dialog: protocol and baud rate for one manual open. Each click takes
// effect at once in the choice; Cancel discards it.
#pragma once

#include <QDialog>

#include "session/ManualOpenChoice.h"

class CCommSettings : public QDialog {
  Q_OBJECT

 public:
  CCommSettings(std::int32_t baudRate, std::int32_t protocol, QWidget* parent = nullptr);

  const tw::ManualOpenChoice& Choice() const { return choice_; }

 private:
  tw::ManualOpenChoice choice_;
};
