// The "ISO Commands" page: one button per low-level ISO 14443 A, ISO 14443 B and ISO 15693
// command; the answers reach the Terminal log.
#pragma once

#include "pages/common/CViewCardPage.h"

class CViewIsoCommands : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewIsoCommands(tw::PageContext& context, QWidget* parent = nullptr);
};
