#include "CViewOperations.h"

CViewOperations::CViewOperations(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kOperations, parent) {}
