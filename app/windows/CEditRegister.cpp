#include "CEditRegister.h"

CEditRegister::CEditRegister(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("Edit Register"), mainWindow), app_(app) {
  resize(260, 200);
}
