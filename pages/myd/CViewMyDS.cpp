#include "pages/myd/CViewMyDS.h"

CViewMyDS::CViewMyDS(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kMyD, parent) {}
