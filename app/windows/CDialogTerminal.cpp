#include "CDialogTerminal.h"

#include "CTagwrightApp.h"

CDialogTerminal::CDialogTerminal(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("Terminal"), mainWindow), app_(app) {
  setMinimumSize(248, 260);
  resize(330, 560);
  app_.Settings().Attach(section_);
}

CDialogTerminal::~CDialogTerminal() { app_.Settings().Detach(section_); }
