#include "pages/ksw/CViewKSW.h"

CViewKSW::CViewKSW(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kKsw, parent) {}
