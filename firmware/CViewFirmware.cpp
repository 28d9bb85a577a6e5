#include "CViewFirmware.h"

CViewFirmware::CViewFirmware(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kFirmware, parent) {}
