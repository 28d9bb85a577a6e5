#include "firmware/CViewFirmware.h"

CViewFirmware::CViewFirmware(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kFirmware, parent) {}
