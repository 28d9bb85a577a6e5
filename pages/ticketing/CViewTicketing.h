// The "Ticketing" page. An empty page for now; its own view fills it.
#pragma once

#include "CViewPage.h"

class CViewTicketing : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewTicketing(tw::PageContext& context, QWidget* parent = nullptr);
};
