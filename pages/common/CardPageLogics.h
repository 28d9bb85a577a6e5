// The card pages that have a logic object, one row each, so that the command line's `page`
// verb (and anything else that walks the pages) needs no list of its own. A later page adds
// its row here.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "pages/common/CardPageLogic.h"
#include "session/PageRegistry.h"

namespace tw {

struct CardPageLogicRow {
  PageId id;
  std::unique_ptr<CardPageLogic> (*make)(PageContext& context);
};

std::span<const CardPageLogicRow> CardPageLogicRows();
// The row of the page whose settings section is `section`, ignoring case; null when none.
const CardPageLogicRow* FindCardPageLogic(std::string_view section);

}  // namespace tw
