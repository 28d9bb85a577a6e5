#include "pages/desfire/CViewDESFire.h"

CViewDESFire::CViewDESFire(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kDesfire, parent) {}
