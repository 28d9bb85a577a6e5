#include "CViewMyDS.h"

CViewMyDS::CViewMyDS(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kMyD, parent) {}
