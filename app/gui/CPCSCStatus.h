// The "PC/SC State" floating window: whether a card is in the open PC/SC reader and its ATR,
// polled every 500 ms while a PC/SC reader is open (tw::PcscStatusMonitor does the polling
// logic; this window drives it and shows its texts).
#pragma once

#include <QTimer>

#include "session/PcscStatusMonitor.h"
#include "ui/ToolWindow.h"

class QLabel;
class QPlainTextEdit;
class CTagwrightApp;

class CPCSCStatus : public ToolWindow {
  Q_OBJECT

 public:
  CPCSCStatus(CTagwrightApp& app, QWidget* mainWindow);

  // After every open and close: texts as the monitor has them, polling on or off.
  void Refresh(const tw::PcscStatusMonitor::Update& update);

  QString StatusText() const;
  QString AtrText() const;
  bool Polling() const { return timer_.isActive(); }

 private:
  void Tick();
  void Show(const tw::PcscStatusMonitor::Update& update);

  CTagwrightApp& app_;
  QLabel* status_;
  QPlainTextEdit* atr_;
  QTimer timer_;
};
