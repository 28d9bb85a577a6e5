#include "destool/CDESTool.h"

CDESTool::CDESTool(QWidget* mainWindow)
    : ToolWindow(QStringLiteral("DES Encryption / Decryption"), mainWindow) {
  resize(300, 230);
}
