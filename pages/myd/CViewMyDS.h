// The "my-d" page. An empty page for now; its own view fills it.
#pragma once

#include "CViewPage.h"

class CViewMyDS : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewMyDS(tw::PageContext& context, QWidget* parent = nullptr);
};
