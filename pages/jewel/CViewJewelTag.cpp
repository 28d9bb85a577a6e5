#include "pages/jewel/CViewJewelTag.h"

CViewJewelTag::CViewJewelTag(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kJewel, parent) {}
