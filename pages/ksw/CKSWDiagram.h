// The "KSW Temperature Diagram" floating window of the KSW page. An empty shell for now,
// filled by the KSW page's view; the KSW page toggles it and the main window places it.
#pragma once

#include "ui/ToolWindow.h"

class CKSWDiagram : public ToolWindow {
  Q_OBJECT

 public:
  explicit CKSWDiagram(QWidget* mainWindow);
};
