#include "pages/operations/CViewOperations.h"

CViewOperations::CViewOperations(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kOperations, parent) {}
