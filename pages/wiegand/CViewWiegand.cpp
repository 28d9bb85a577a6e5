#include "pages/wiegand/CViewWiegand.h"

CViewWiegand::CViewWiegand(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kWiegand, parent) {}
