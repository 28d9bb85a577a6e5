#include "CViewJewelTag.h"

CViewJewelTag::CViewJewelTag(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kJewel, parent) {}
