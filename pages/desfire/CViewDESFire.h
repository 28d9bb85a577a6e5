// The "DESFire" page: DESFire cards with an optional SAM. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewDESFire : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewDESFire(tw::PageContext& context, QWidget* parent = nullptr);
};
