// The controls of the Terminal window, top to bottom: the quick buttons, Highspeed Select, the
// command line with its count label, the history, the option boxes, "Send Data" with the
// receive LED, and the log.
//
// The panel holds no Terminal state: every user action goes to the TerminalLogic, and the
// widgets mirror the logic whenever it reports a change. It also drives the logic's tick with
// a single-shot timer that is set again at the end of each tick, so ticks never overlap and a
// "::sleep" simply delays the next one.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "terminal/LogDocument.h"
#include "terminal/engine/TerminalHost.h"
#include "terminal/engine/TerminalLogic.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class LogView;
class ReceiveLed;

class TerminalPanel : public QWidget, private tw::TerminalHost {
  Q_OBJECT

 public:
  // Logic and log must outlive the panel.
  TerminalPanel(tw::TerminalLogic& logic, tw::LogDocument& log, QWidget* parent = nullptr);
  ~TerminalPanel() override;
  TerminalPanel(const TerminalPanel&) = delete;
  TerminalPanel& operator=(const TerminalPanel&) = delete;

  // The tick timer. A tick under way finishes; Start during a tick takes effect at its end.
  void StartTick();
  void StopTick();
  bool TickRunning() const { return tickWanted_; }

  // Runs the logic's refresh and shows its result.
  void Refresh();

  LogView* Log() const { return logView_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // tw::TerminalHost
  void TerminalChanged() override { Sync(); }
  void ShowMacroMessage(std::string_view text) override;

  void BuildWidgets();
  QPushButton* AddButton(const char* objectName, const char* caption, const char* toolTip);
  QCheckBox* AddBox(const char* objectName, const char* caption, const char* toolTip);
  // Mirrors the logic's state in the widgets without feeding it back.
  void Sync();
  void RunQuick(tw::QuickCommand command);
  void OpenMacroDefinitions();
  void Tick();

  tw::TerminalLogic& logic_;
  QTimer tickTimer_;
  bool tickWanted_ = false;
  bool inTick_ = false;

  QPushButton* select_ = nullptr;
  QPushButton* continuousRead_ = nullptr;
  QPushButton* stopContinuousRead_ = nullptr;
  QPushButton* antennaOn_ = nullptr;
  QPushButton* antennaOff_ = nullptr;
  QPushButton* reset_ = nullptr;
  QButtonGroup* speeds_ = nullptr;
  QPushButton* highspeedSelect_ = nullptr;
  QLabel* countLabel_ = nullptr;
  QCheckBox* hideRemarks_ = nullptr;
  QPushButton* macro_ = nullptr;
  QComboBox* commandLine_ = nullptr;
  QCheckBox* automaticSend_ = nullptr;
  QPushButton* clearHistory_ = nullptr;
  QComboBox* history_ = nullptr;
  QCheckBox* debugOutput_ = nullptr;
  QCheckBox* logTiming_ = nullptr;
  QCheckBox* broadcast_ = nullptr;
  QPushButton* send_ = nullptr;
  ReceiveLed* led_ = nullptr;
  QCheckBox* loop_ = nullptr;
  // "N of M expectations met" once a macro with "::expect" lines has run.
  QLabel* expectations_ = nullptr;
  QPushButton* clearView_ = nullptr;
  LogView* logView_ = nullptr;

  // What the two lists show, to rebuild them only when they change.
  std::vector<std::string> shownCommands_;
  std::vector<std::string> shownHistory_;
};
