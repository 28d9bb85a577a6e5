#include "CViewWiegand.h"

CViewWiegand::CViewWiegand(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kWiegand, parent) {}
