// The "Wiegand" page: Wiegand administration cards. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewWiegand : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewWiegand(tw::PageContext& context, QWidget* parent = nullptr);
};
