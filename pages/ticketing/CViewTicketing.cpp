#include "CViewTicketing.h"

CViewTicketing::CViewTicketing(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kTicketing, parent) {}
