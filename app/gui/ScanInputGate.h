// While a reader scan runs on the user-interface thread, the event loop is turned now and then
// so that the windows repaint. Only Esc gets through then (it cancels the scan): every other
// key, click, drop or close is swallowed, so that nothing can start while the connection is
// half built.
#pragma once

#include <QObject>

class QEvent;

class ScanInputGate final : public QObject {
  Q_OBJECT

 public:
  ScanInputGate();  // installed on the application at once
  ~ScanInputGate() override;
  ScanInputGate(const ScanInputGate&) = delete;
  ScanInputGate& operator=(const ScanInputGate&) = delete;

  // Repaints and takes in what the user did meanwhile; true once Esc was pressed.
  bool TurnEventLoop();
  bool EscPressed() const { return escPressed_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool escPressed_ = false;
};
