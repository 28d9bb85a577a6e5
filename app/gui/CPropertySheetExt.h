// The page container: one tab per page, added once in tab order and never removed.
#pragma once

#include <QTabWidget>

class CViewPage;

class CPropertySheetExt : public QTabWidget {
  Q_OBJECT

 public:
  explicit CPropertySheetExt(QWidget* parent = nullptr);

  void AddPage(CViewPage* page);
  CViewPage* PageAt(int index) const;
  CViewPage* ActivePage() const;
};
