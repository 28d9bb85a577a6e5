#include "pages/ksw/CKSWDiagram.h"

CKSWDiagram::CKSWDiagram(QWidget* mainWindow)
    : ToolWindow(QStringLiteral("KSW Temperature Diagram"), mainWindow) {
  resize(420, 280);
}
