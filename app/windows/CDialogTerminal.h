// The Terminal window: command entry, send engine, coloured log and macros. An empty shell for
// now; the Terminal's own view fills it.
//
// What the application calls (keep these):
//  - StopTick() at the start of every open or close, Refresh() and StartTick() at its end;
//  - Refresh() also when the window is shown from Window > Terminal;
//  - ArrangeFor(rect) once at start-up, after the window was placed beside the main window.
// The Terminal reaches the reader through App().Connection(), logs through its own document
// and registers it with App().SetLogSink(), and attaches its "Terminal" settings section to
// App().Settings().
#pragma once

#include "EmptySettingsSection.h"
#include "ToolWindow.h"

class CTagwrightApp;

class CDialogTerminal : public ToolWindow {
  Q_OBJECT

 public:
  CDialogTerminal(CTagwrightApp& app, QWidget* mainWindow);
  ~CDialogTerminal() override;

  void Refresh() {}
  void StopTick() {}
  void StartTick() {}
  void ArrangeFor(const QRect& /*frame*/) {}

 private:
  CTagwrightApp& app_;
  tw::EmptySettingsSection section_{"Terminal"};
};
