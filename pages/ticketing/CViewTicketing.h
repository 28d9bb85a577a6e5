// The "Ticketing" page. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewTicketing : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewTicketing(tw::PageContext& context, QWidget* parent = nullptr);
};
