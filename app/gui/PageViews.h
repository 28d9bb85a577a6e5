// The view of every registered page, one row each in the registry's order (the tab order).
// The compiler checks the rows against the page registry.
#pragma once

#include <array>

#include "session/PageContext.h"
#include "session/PageRegistry.h"

class CTagwrightApp;
class CViewPage;

struct PageViewRow {
  tw::PageId id;
  // A new view without a parent (the container adopts it); the view creates its logic.
  CViewPage* (*make)(CTagwrightApp& app, tw::PageContext& context);
};

extern const std::array<PageViewRow, tw::kPageCount> kPageViews;
