#include "CViewPage.h"

#include "CPropertySheetExt.h"
#include "CTagwrightApp.h"
#include "CTagwrightView.h"

CViewPage::CViewPage(CTagwrightApp& app, tw::PageId id, QWidget* parent)
    : QWidget(parent), app_(app), id_(id), emptySection_(tw::InfoOf(id).section) {
  setObjectName(QStringLiteral("page") + Caption().remove(QLatin1Char(' ')).remove('.'));
}

CViewPage::~CViewPage() = default;

QString CViewPage::Caption() const {
  const std::string_view caption = tw::InfoOf(id_).caption;
  return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

void CViewPage::PageShown() { app_.SetApplyEnabled(pendingChanges_); }

bool CViewPage::IsShown() const {
  const CTagwrightView* view = app_.View();
  return view != nullptr && view->ShownPage() == this;
}

void CViewPage::MarkChanged() {
  if (IsShown()) {
    app_.SetApplyEnabled(true);
  } else {
    pendingChanges_ = true;
  }
}
