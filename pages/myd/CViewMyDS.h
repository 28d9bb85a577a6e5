// The "my-d" page. An empty page for now; its own view fills it.
#pragma once

#include "CViewPage.h"

class CViewMyDS : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewMyDS(CTagwrightApp& app, QWidget* parent = nullptr);
};
