// The "KSW" page: KSW temperature loggers. Low T., High T., Periode and Peak Logging with the
// Start, Stop and Get Temp. buttons (tw::KswLogic), and "Show / Hide Diagram" for the
// "KSW Temperature Diagram" window, which shows the values Get Temp. read.
#pragma once

#include "pages/common/CViewCardPage.h"

class CKSWDiagram;
class QPushButton;

namespace tw {
class KswLogic;
}

class CViewKSW : public CViewCardPage {
  Q_OBJECT

 public:
  explicit CViewKSW(tw::PageContext& context, QWidget* parent = nullptr);

  // The diagram window the page fills (the main window makes it); null: none.
  void SetDiagram(CKSWDiagram* diagram);
  CKSWDiagram* Diagram() const { return diagram_; }

  void UpdateForReader() override;

 private:
  tw::KswLogic& Ksw();

  CKSWDiagram* diagram_ = nullptr;
  QPushButton* showHide_ = nullptr;
};
