// The "Std. Operations" page: Mifare sector login, card block read, write and lock, reader
// register read and write, and the reader's user port.
#pragma once

#include "pages/common/CViewCardPage.h"

class CViewOperations : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewOperations(tw::PageContext& context, QWidget* parent = nullptr);
};
