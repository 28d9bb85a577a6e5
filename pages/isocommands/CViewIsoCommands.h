// The "ISO Commands" page: ISO 14443 and ISO 15693 low-level commands. An empty page for now; its own view fills it.
#pragma once

#include "pages/common/CViewPage.h"

class CViewIsoCommands : public CViewPage {
  Q_OBJECT

 public:
  explicit CViewIsoCommands(tw::PageContext& context, QWidget* parent = nullptr);
};
