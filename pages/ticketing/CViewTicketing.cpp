#include "pages/ticketing/CViewTicketing.h"

CViewTicketing::CViewTicketing(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kTicketing, parent) {}
