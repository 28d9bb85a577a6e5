// The "Jewel" page: the UID of a Jewel tag read with Request A and RID, and the tag's READ,
// RALL, WRITE-E and WRITE-NE commands, each frame sent byte by byte.
#pragma once

#include "pages/common/CViewCardPage.h"

class CViewJewelTag : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewJewelTag(tw::PageContext& context, QWidget* parent = nullptr);
};
