// The "KSW" page: KSW temperature loggers. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewKSW : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewKSW(tw::PageContext& context, QWidget* parent = nullptr);
};
