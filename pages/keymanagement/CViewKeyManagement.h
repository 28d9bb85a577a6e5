// The "Key Man." page: the reader's key management. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewKeyManagement : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewKeyManagement(tw::PageContext& context, QWidget* parent = nullptr);
};
