#include "CViewKSW.h"

CViewKSW::CViewKSW(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kKsw, parent) {}
