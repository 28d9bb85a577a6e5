// The "Firmware" page: firmware updates through the bootloader. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewFirmware : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewFirmware(tw::PageContext& context, QWidget* parent = nullptr);
};
