// The "Ticketing" page: Mifare sector login, and reading, writing, incrementing, decrementing
// and copying a value block.
#pragma once

#include "pages/common/CViewCardPage.h"

class CViewTicketing : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewTicketing(tw::PageContext& context, QWidget* parent = nullptr);
};
