// The "Register" page: the reader's EEPROM configuration registers. An empty page for now; the
// Register page's view fills it (with tw::RegisterPageLogic, reaching the reader through a
// ReaderRegisterConnection on App().Connection().SerialReader() or a PcscRegisterConnection on
// App().Connection().Pcsc()).
#pragma once

#include "CViewPage.h"

class CViewRegister : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewRegister(CTagwrightApp& app, QWidget* parent = nullptr);

  void UpdateForReader() override;
};
