// The "Std. Operations" page: Mifare login, block and value operations. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewOperations : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewOperations(tw::PageContext& context, QWidget* parent = nullptr);
};
