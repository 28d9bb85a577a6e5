// The "Jewel" page. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewJewelTag : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewJewelTag(tw::PageContext& context, QWidget* parent = nullptr);
};
