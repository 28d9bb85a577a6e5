// The "my-d" page. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewMyDS : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewMyDS(tw::PageContext& context, QWidget* parent = nullptr);
};
