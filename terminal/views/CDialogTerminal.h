// The Terminal window: command entry, send engine, coloured log and macros, as a floating,
// resizable tool window titled "Terminal".
//
// What the application calls:
//  - StopTick() at the start of every open or close, Refresh() and StartTick() at its end;
//  - Refresh() also when the window is shown from Window > Terminal;
//  - ArrangeFor(rect) once at start-up, after the window was placed beside the main window.
// The window reaches the reader through the connection it is given and keeps its "[Terminal]"
// section in the settings it is given. Its log document is the program's log: the owner
// publishes Log() and withdraws it on logClosing(), which comes before the document goes.
#pragma once

#include <string>

#include "session/ReaderConnection.h"
#include "session/SettingsSections.h"
#include "terminal/LogDocument.h"
#include "terminal/engine/TerminalLogic.h"
#include "terminal/engine/TerminalSettings.h"
#include "ui/ToolWindow.h"

class TerminalPanel;

class CDialogTerminal : public ToolWindow {
  Q_OBJECT

 public:
  // macroFilePath: the macro file loaded at the start.
  CDialogTerminal(tw::ReaderConnection& connection, tw::SettingsSections& settings,
                  const std::string& macroFilePath, QWidget* mainWindow);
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

 signals:
  void logClosing();

 private:
  tw::SettingsSections& settings_;
  tw::LogDocument log_;
  tw::TerminalLogic logic_;
  tw::TerminalSettings section_{logic_};
  TerminalPanel* panel_ = nullptr;
};
