#include "app/gui/CTagwrightApp.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "app/gui/CMainFrame.h"
#include "app/gui/CPCSCStatus.h"
#include "app/gui/CSelectStationID.h"
#include "app/gui/CTagwrightDoc.h"
#include "app/gui/CTagwrightView.h"
#include "app/gui/ScanInputGate.h"
#include "app/logic/ToolWindowLayout.h"
#include "destool/CDESTool.h"
#include "pages/common/CViewPage.h"
#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/CViewKSW.h"
#include "registers/views/CEditRegister.h"
#include "registers/views/CViewRegister.h"
#include "session/ConnectionMessages.h"
#include "sim/PtySimulator.h"
#include "terminal/views/CDialogTerminal.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/WindowSnapGroup.h"

namespace {

tw::ScreenRect ToScreen(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

tw::ScreenSize FrameSize(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  return {frame.width(), frame.height()};
}

void MoveFrameTo(WindowSnapGroup& snapping, QWidget* window, const tw::ScreenRect& rect,
                 bool resize) {
  if (resize) {
    // The frame's decoration stays as it is; only the client area changes size.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    window->resize(rect.Width() - (frame.width() - inner.width()),
                   rect.Height() - (frame.height() - inner.height()));
  }
  snapping.PlaceWithoutSnapping(window, QPoint(rect.left, rect.top));
}

}  // namespace

void CTagwrightApp::LogForwarder::AppendLog(std::string_view text, int colour) {
  if (target != nullptr) target->AppendLog(text, colour);
}

void CTagwrightApp::LogForwarder::AppendLog(std::span<const std::uint8_t> bytes, int colour) {
  if (target != nullptr) target->AppendLog(bytes, colour);
}

void CTagwrightApp::LogForwarder::SetPendingRemark(std::string remark) {
  if (target != nullptr) target->SetPendingRemark(std::move(remark));
}

CTagwrightApp::CTagwrightApp(QObject* parent) : QObject(parent), connection_(this) {
  // The macro file belongs to the folder the program was started in, not to its own folder.
  std::string folder = QDir::currentPath().toStdString();
  if (folder.empty() || folder.back() != '/') folder += '/';
  macroFilePath_ = folder + "Tagwright.mac";
}

CTagwrightApp::~CTagwrightApp() {
  connection_.CloseAtExit();
  connection_.SetObserver(nullptr);
  editRegister_ = nullptr;
  desTool_ = nullptr;
  kswDiagram_ = nullptr;
  frame_.reset();
  simulator_.reset();
}

bool CTagwrightApp::Start(const StartOptions& options) {
  if (options.simulate) {
    simulator_ = std::make_unique<tw::sim::PtySimulator>(*options.simulate);
    if (!simulator_->start()) {
      std::fprintf(stderr, "tagwright: can not start the reader simulator\n");
      simulator_.reset();
      return false;
    }
    devices_.AddExtraDevice(simulator_->slavePath());
    if (options.card) {
      for (std::size_t i = 0; i < simulator_->readerCount(); ++i) simulator_->reader(i).placeCard(*options.card);
    }
  }

  frame_ = std::make_unique<CMainFrame>(*this);
  CTagwrightView* view = View();
  editRegister_ = new CEditRegister(
      view != nullptr ? qobject_cast<CViewRegister*>(view->Page(tw::PageId::kRegister)) : nullptr,
      frame_.get());
  desTool_ = new CDESTool(frame_.get());
  kswDiagram_ = new CKSWDiagram(frame_.get());
  if (auto* ksw = view != nullptr ? qobject_cast<CViewKSW*>(view->Page(tw::PageId::kKsw)) : nullptr) {
    ksw->SetDiagram(kswDiagram_);
  }
  for (ToolWindow* window : std::initializer_list<ToolWindow*>{
           Terminal(), editRegister_, desTool_, kswDiagram_, PcscStatus()}) {
    connect(window, &ToolWindow::visibilityChanged, this,
            [this] { emit commandStatesChanged(); });
  }

  snapping_ = new WindowSnapGroup(kSnapDistance, frame_.get());
  snapping_->SetMainWindow(frame_.get());
  for (QWidget* window : std::initializer_list<QWidget*>{Terminal(), desTool_, kswDiagram_,
                                                         editRegister_, PcscStatus()}) {
    snapping_->AddToolWindow(window);
  }

  frame_->ScanPorts();
  if (simulator_) frame_->SelectDevice(SimulatorPort());
  frame_->adjustSize();
  frame_->UpdateCommandStates();

  if (options.show) {
    const QRect screen = frame_->screen()->availableGeometry();
    QRect frame = frame_->frameGeometry();
    frame.moveCenter(screen.center());
    snapping_->PlaceWithoutSnapping(frame_.get(), frame.topLeft());
    frame_->show();
    Terminal()->show();
    PlaceToolWindows();
    frame_->activateWindow();
    frame_->raise();
  }

  // A settings file fills the pages of an open reader only; the files wait for the first one.
  filesAwaitingReader_ = options.files;
  if (connection_.IsOpen()) {
    OpenFilesAwaitingReader();
  } else if (!filesAwaitingReader_.isEmpty()) {
    frame_->statusBar()->showMessage(
        QStringLiteral("%1 will be loaded once a reader is open.").arg(filesAwaitingReader_.join(QStringLiteral(", "))));
  }
  return true;
}

void CTagwrightApp::OpenFilesAwaitingReader() {
  if (!connection_.IsOpen() || filesAwaitingReader_.isEmpty()) return;
  const QStringList files = std::exchange(filesAwaitingReader_, {});
  frame_->statusBar()->clearMessage();
  for (const QString& file : files) Document()->OpenFile(file, frame_.get());
}

void CTagwrightApp::PlaceToolWindows() {
  const QRect mainFrame = frame_->frameGeometry();
  const QPoint formLeft = View()->mapToGlobal(QPoint(0, 0));
  const tw::ToolWindowLayout layout = tw::ToolWindowLayout::Place(
      ToScreen(mainFrame), formLeft.x(), FrameSize(Terminal()), FrameSize(editRegister_),
      FrameSize(desTool_), FrameSize(PcscStatus()), ToScreen(frame_->screen()->availableGeometry()));
  MoveFrameTo(*snapping_, Terminal(), layout.terminal, true);
  Terminal()->ArrangeFor(Terminal()->geometry());
  MoveFrameTo(*snapping_, editRegister_, layout.editRegister, false);
  MoveFrameTo(*snapping_, desTool_, layout.desTool, false);
  MoveFrameTo(*snapping_, PcscStatus(), layout.pcscState, true);
}

QString CTagwrightApp::SimulatorPort() const {
  return simulator_ ? QString::fromStdString(simulator_->slavePath()) : QString();
}

CTagwrightView* CTagwrightApp::View() const { return frame_ ? frame_->View() : nullptr; }
CTagwrightDoc* CTagwrightApp::Document() const { return frame_ ? frame_->Document() : nullptr; }

CDialogTerminal* CTagwrightApp::Terminal() const {
  return View() != nullptr ? View()->Terminal() : nullptr;
}

CPCSCStatus* CTagwrightApp::PcscStatus() const {
  return View() != nullptr ? View()->PcscStatus() : nullptr;
}

void CTagwrightApp::EnableSettingsCommands(bool enabled) {
  settingsCommands_ = enabled;
  emit commandStatesChanged();
}

void CTagwrightApp::SetApplyEnabled(bool enabled) {
  applyEnabled_ = enabled;
  if (enabled && View() != nullptr) {
    if (CViewPage* page = View()->ShownPage()) page->SetPendingChanges(true);
  }
  emit commandStatesChanged();
}

// ---- tw::ConnectionObserver --------------------------------------------------------------

void CTagwrightApp::ConnectionChanging() {
  if (Terminal() != nullptr) Terminal()->StopTick();
}

void CTagwrightApp::BeginWait() {
  if (waitDepth_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CTagwrightApp::EndWait() {
  if (waitDepth_ > 0 && --waitDepth_ == 0) QApplication::restoreOverrideCursor();
}

void CTagwrightApp::ShowError(std::string_view text) {
  // The message must not wear the wait cursor.
  const bool waiting = waitDepth_ > 0;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  ShowErrorBox(frame_.get(), text);
  if (waiting) QApplication::restoreOverrideCursor();
}

void CTagwrightApp::ScanStarted() { scanGate_ = std::make_unique<ScanInputGate>(); }

bool CTagwrightApp::ScanProgress(std::int32_t baudRate, bool binaryFraming) {
  if (!scanGate_) return true;
  const QString text = QString::fromStdString(tw::ScanProgressText(baudRate, binaryFraming));
  if (frame_ && frame_->StatusNotice() != text) frame_->ShowStatusNotice(text);
  return !scanGate_->TurnEventLoop();
}

void CTagwrightApp::ScanEnded() {
  scanGate_.reset();
  if (frame_) frame_->ShowStatusNotice({});
}

void CTagwrightApp::ShowStatusNotice(std::string_view text) {
  if (frame_) frame_->ShowStatusNotice(tw::FromUtf8View(text));
}

std::uint8_t CTagwrightApp::ChooseStationId(std::span<const std::uint8_t> ids) {
  const bool waiting = waitDepth_ > 0;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  CSelectStationID dialog(ids, frame_.get());
  dialog.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  return dialog.ChosenStationId();
}

void CTagwrightApp::ShowReaderIdentity(std::string_view versionText, std::string_view deviceId) {
  if (View() != nullptr) View()->SetReaderIdentity(tw::FromUtf8View(versionText), tw::FromUtf8View(deviceId));
}

void CTagwrightApp::ShowPage(tw::PageId page) {
  if (View() != nullptr) View()->ShowPage(page);
}

void CTagwrightApp::ShowPcscWindow(bool visible) {
  if (PcscStatus() != nullptr) PcscStatus()->setVisible(visible);
}

void CTagwrightApp::ShowControls(const tw::ConnectionControls& controls) {
  if (frame_) frame_->ShowControls(controls);
}

void CTagwrightApp::RefreshTerminal() {
  if (Terminal() != nullptr) Terminal()->Refresh();
}

void CTagwrightApp::RefreshPcscStatus(const tw::PcscStatusMonitor::Update& update) {
  if (PcscStatus() != nullptr) PcscStatus()->Refresh(update);
}

void CTagwrightApp::UpdatePage(tw::PageId page) {
  if (View() != nullptr) View()->Page(page)->UpdateForReader();
}

void CTagwrightApp::UpdateEditRegister() {
  if (editRegister_) editRegister_->UpdateForReader();
}

void CTagwrightApp::ConnectionChanged() {
  if (View() != nullptr) {
    for (const tw::PageInfo& info : tw::kPages) View()->Page(info.id)->SetPendingChanges(false);
  }
  SetApplyEnabled(false);
  if (Terminal() != nullptr) Terminal()->StartTick();
  // After the open has finished: the file's messages must not appear in the middle of it.
  if (connection_.IsOpen() && !filesAwaitingReader_.isEmpty()) {
    QTimer::singleShot(0, this, &CTagwrightApp::OpenFilesAwaitingReader);
  }
}
