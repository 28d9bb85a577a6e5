#include "CViewKeyManagement.h"

CViewKeyManagement::CViewKeyManagement(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kKeyManagement, parent) {}
