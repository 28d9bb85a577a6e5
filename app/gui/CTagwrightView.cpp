#include "app/gui/CTagwrightView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include "app/gui/AppPageContext.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CPropertySheetExt.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/PageViews.h"
#include "pages/common/CViewPage.h"
#include "readerlib/ReaderApi.h"
#include "session/HighBaudQuestion.h"
#include "terminal/views/CDialogTerminal.h"
#include "ui/QtText.h"

namespace {

QLabel* ValueLabel(const QString& objectName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setMinimumWidth(120);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

CTagwrightView::CTagwrightView(CTagwrightApp& app, QWidget* mainWindow)
    : QWidget(mainWindow), app_(app) {
  setObjectName(QStringLiteral("formView"));
  pcscStatus_ = new CPCSCStatus(app_, mainWindow);
  terminal_ = new CDialogTerminal(app_.Connection(), app_.Settings(), app_.MacroFilePath(),
                                  mainWindow);
  app_.SetLogSink(&terminal_->Log());
  connect(terminal_, &CDialogTerminal::logClosing, &app_, [app = &app_] { app->SetLogSink(nullptr); });

  pageContext_ = std::make_unique<AppPageContext>(app_, *this);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i] = kPageViews[i].make(app_, *pageContext_);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  auto* status = new QHBoxLayout;
  status->setSpacing(6);
  status->addWidget(new QLabel(QStringLiteral("Reader:"), this));
  readerText_ = ValueLabel(QStringLiteral("readerText"), this);
  status->addWidget(readerText_, 1);
  status->addSpacing(12);
  status->addWidget(new QLabel(QStringLiteral("Device ID:"), this));
  deviceIdText_ = ValueLabel(QStringLiteral("deviceIdText"), this);
  status->addWidget(deviceIdText_, 1);
  layout->addLayout(status);

  sheet_ = new CPropertySheetExt(this);
  for (CViewPage* page : pages_) {
    sheet_->AddPage(page);
    app_.Settings().Attach(page->SettingsOwner());
  }
  sheet_->setCurrentIndex(0);
  layout->addWidget(sheet_, 1);
  // Every tab caption stays readable without scrolling the tab bar.
  const QMargins margins = layout->contentsMargins();
  setMinimumWidth(sheet_->tabBar()->sizeHint().width() + margins.left() + margins.right() + 8);
  setMinimumHeight(460);
  connect(sheet_, &QTabWidget::currentChanged, this, &CTagwrightView::PageChanged);
}

CTagwrightView::~CTagwrightView() {
  for (CViewPage* page : pages_) app_.Settings().Detach(page->SettingsOwner());
}

CViewPage* CTagwrightView::ShownPage() const { return sheet_->ActivePage(); }

void CTagwrightView::ShowPage(tw::PageId id) {
  sheet_->setCurrentIndex(static_cast<int>(tw::PageIndex(id)));
}

void CTagwrightView::SetReaderIdentity(const QString& versionText, const QString& deviceId) {
  readerText_->setText(versionText);
  deviceIdText_->setText(deviceId);
}

QString CTagwrightView::ReaderText() const { return readerText_->text(); }
QString CTagwrightView::DeviceIdText() const { return deviceIdText_->text(); }

void CTagwrightView::PageChanged(int index) {
  if (CViewPage* page = sheet_->PageAt(index)) {
    app_.SetApplyEnabled(page->PendingChanges());
    page->PageShown();
  }
  emit app_.commandStatesChanged();
}

void CTagwrightView::SetFactoryDefaults() {
  CViewPage* page = ShownPage();
  if (page == nullptr) return;
  app_.Connection().SetReceiveMode(tw::kReceiveNormal);
  page->SetDefaults();
  app_.Connection().SetReceiveMode(tw::kReceiveCollect);
}

void CTagwrightView::ApplySettings() {
  CViewPage* page = ShownPage();
  if (page == nullptr || !page->ReadyToApplySettings()) return;
  if (tw::AsksHighBaudRateQuestion(app_.Baud())) {
    const auto answer = QMessageBox::question(
        window(), tw::FromUtf8View(tw::kHighBaudRateCaption), tw::FromUtf8View(tw::kHighBaudRateQuestion),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
  }
  app_.Connection().SetReceiveMode(tw::kReceiveNormal);
  QPointer<QWidget> focus = QApplication::focusWidget();
  page->ApplySettings();
  page->SetPendingChanges(false);
  app_.SetApplyEnabled(false);
  if (focus) focus->setFocus();
  app_.Connection().SetReceiveMode(tw::kReceiveCollect);
}

bool CTagwrightView::CanSetImmediately() const {
  const CViewPage* page = ShownPage();
  return page != nullptr && page->CanSetImmediately();
}

void CTagwrightView::SetImmediately() {
  CViewPage* page = ShownPage();
  if (page == nullptr) return;
  app_.Connection().SetReceiveMode(tw::kReceiveNormal);
  if (page->Id() == tw::PageId::kRegister) page->SetImmediately();
  app_.Connection().SetReceiveMode(tw::kReceiveCollect);
}
