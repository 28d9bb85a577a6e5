#include "CDESTool.h"

CDESTool::CDESTool(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("DES Encryption / Decryption"), mainWindow), app_(app) {
  resize(300, 230);
}
