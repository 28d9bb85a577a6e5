#include "pages/keymanagement/CViewKeyManagement.h"

CViewKeyManagement::CViewKeyManagement(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kKeyManagement, parent) {}
