#include "app/gui/CPropertySheetExt.h"

#include "pages/common/CViewPage.h"

CPropertySheetExt::CPropertySheetExt(QWidget* parent) : QTabWidget(parent) {
  setObjectName(QStringLiteral("pageContainer"));
  setUsesScrollButtons(true);
  setDocumentMode(false);
}

void CPropertySheetExt::AddPage(CViewPage* page) { addTab(page, page->Caption()); }

CViewPage* CPropertySheetExt::PageAt(int index) const {
  return qobject_cast<CViewPage*>(widget(index));
}

CViewPage* CPropertySheetExt::ActivePage() const { return PageAt(currentIndex()); }
