/*
 * Gives each page an object name built from its registry caption, and reports whether it is the
 * visible page by asking the nearest enclosing tab widget.
 */
#include "pages/common/CViewPage.h"
#include "ui/QtText.h"

#include <QTabWidget>

CViewPage::CViewPage(tw::PageContext& context, tw::PageId id, QWidget* parent)
    : QWidget(parent), context_(context), id_(id), emptySection_(tw::InfoOf(id).section) {
  // Spaces and dots are removed, so the caption "Std. Operations" yields the name
  // "pageStdOperations".
  setObjectName(QStringLiteral("page") + Caption().remove(QLatin1Char(' ')).remove('.'));
}

CViewPage::~CViewPage() = default;

QString CViewPage::Caption() const {
  return tw::FromUtf8View(tw::InfoOf(id_).caption);
}

bool CViewPage::IsShown() const {
  for (const QWidget* ancestor = parentWidget(); ancestor != nullptr;
       ancestor = ancestor->parentWidget()) {
    // Only the nearest tab widget counts; a page without one is treated as not shown.
    if (const auto* tabs = qobject_cast<const QTabWidget*>(ancestor)) {
      return tabs->currentWidget() == this;
    }
  }
  return false;
}
