// The "Edit Register" floating window, which follows the focused register edit of the Register
// page. An empty shell for now, filled by the Register page's view; the main window toggles and
// places it.
#pragma once

#include "ToolWindow.h"

class CTagwrightApp;

class CEditRegister : public ToolWindow {
  Q_OBJECT

 public:
  CEditRegister(CTagwrightApp& app, QWidget* mainWindow);

  // After every open and close, and when the Register page changes its focused edit.
  void UpdateForReader() {}

 private:
  CTagwrightApp& app_;
};
