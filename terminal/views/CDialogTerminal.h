// The Terminal window: command entry, send engine, coloured log and macros, as a floating,
// resizable tool window titled "Terminal".
//
// What the application calls:
//  - StopTick() at the start of every open or close, Refresh() and StartTick() at its end;
//  - Refresh() also when the window is shown from Window > Terminal;
//  - ArrangeFor(rect) once at start-up, after the window was placed beside the main window.
// The window reaches the reader through App().Connection(), registers its log document as the
// program's log (App().SetLogSink) and attaches its "[Terminal]" settings section.
#pragma once

#include "TerminalLogic.h"
#include "TerminalSettings.h"
#include "ToolWindow.h"
#include "terminal/LogDocument.h"

class CTagwrightApp;
class TerminalPanel;

class CDialogTerminal : public ToolWindow {
  Q_OBJECT

 public:
  CDialogTerminal(CTagwrightApp& app, QWidget* mainWindow);
  ~CDialogTerminal() override;
  CDialogTerminal(const CDialogTerminal&) = delete;
  CDialogTerminal& operator=(const CDialogTerminal&) = delete;

  void Refresh();
  void StopTick();
  void StartTick();
  // The layout follows any size; nothing to arrange beyond it.
  void ArrangeFor(const QRect& /*frame*/) {}

  tw::TerminalLogic& Logic() { return logic_; }
  tw::LogDocument& Log() { return log_; }
  TerminalPanel* Panel() const { return panel_; }

 private:
  CTagwrightApp& app_;
  tw::LogDocument log_;
  tw::TerminalLogic logic_;
  tw::TerminalSettings settings_{logic_};
  TerminalPanel* panel_ = nullptr;
};
