// The "DES Encryption / Decryption" floating window, the DES calculator. An empty shell for
// now, filled by the DES tool's view; the main window toggles and places it.
#pragma once

#include "ui/ToolWindow.h"

class CDESTool : public ToolWindow {
  Q_OBJECT

 public:
  explicit CDESTool(QWidget* mainWindow);
};
