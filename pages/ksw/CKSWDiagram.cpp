#include "CKSWDiagram.h"

CKSWDiagram::CKSWDiagram(CTagwrightApp& app, QWidget* mainWindow)
    : ToolWindow(QStringLiteral("KSW Temperature Diagram"), mainWindow), app_(app) {
  resize(420, 280);
}
