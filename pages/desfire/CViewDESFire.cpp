#include "CViewDESFire.h"

CViewDESFire::CViewDESFire(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kDesfire, parent) {}
