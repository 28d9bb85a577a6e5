/*
 * The firmware page is the view of a FirmwareLogic, which holds the file path, the write flags and
 * which controls may be used, and which runs loading, the bootloader query and the update. The
 * page passes itself to LoadFirmware and StartUpdate and answers the logic's requests for
 * password, PIN, confirmation, messages, progress and waiting. After each action, ShowControls
 * copies the logic's state back onto the widgets. The update runs on the GUI thread, so progress
 * and waits process events without taking user input.
 */
#include "firmware/CViewFirmware.h"

#include <QApplication>
#include <initializer_list>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "firmware/CPINCode.h"
#include "firmware/CPassword.h"

namespace {

// Shown in a label without word wrap, so its lines break only where the text has newlines.
constexpr const char* kWarning =
    "W A R N I N G:\n\nUpdating the firmware overwrites the old firmware.\nIt is NOT possible to make a "
    "backup!\n\nIf \"Write EEPROM Data\" is selected the reader is set to factory default settings.\n\nDo "
    "not interrupt the update process!";
constexpr const char* kNotice =
    "The maker of the reader module accepts no liability for damage caused by an interrupted or "
    "failed firmware update, or by firmware files that were not released for this module.";

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Restores the arrow however an update ends.
struct WaitCursor {
  // Qt's override cursors stack, so each WaitCursor pushes one and its destructor pops exactly
  // that one.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// logic_ is built from *host_, so host_ must be initialised before it.
CViewFirmware::CViewFirmware(tw::PageContext& context, std::unique_ptr<tw::FirmwareHost> host, QWidget* parent)
    : CViewPage(context, tw::PageId::kFirmware, parent),
      host_(std::move(host)),
      logic_(std::make_unique<tw::FirmwareLogic>(context.Connection(), context.Log(), context.Terminal(), *host_)),
      load_(new QPushButton("Load Firmware", this)),
      path_(new QLineEdit(this)),
      bootloaderVersion_(new QPushButton("Get Bootloader Version", this)),
      start_(new QPushButton("Start Update", this)),
      programMemory_(new QCheckBox("Write &Program Memory", this)),
      eeprom_(new QCheckBox("Write &EEPROM Data (Register values are set to default!)", this)),
      progress_(new QProgressBar(this)),
      password_(new CPassword(this)),
      pin_(new CPINCode(this)) {
  load_->setObjectName("loadFirmware");
  path_->setObjectName("path");
  bootloaderVersion_->setObjectName("bootloaderVersion");
  start_->setObjectName("startUpdate");
  programMemory_->setObjectName("writeProgramMemory");
  eeprom_->setObjectName("writeEeprom");
  progress_->setObjectName("progress");

  load_->setToolTip("Load an encrypted firmware file.");
  start_->setToolTip("Start firmware update with loaded firmware file.");
  programMemory_->setToolTip("Enable/Disable update of program memory.");
  eeprom_->setToolTip("Enable/Disable update of EEPROM data. ATTENTION: register values are set to default.");
  path_->setToolTip("Path and filename of loaded encrypted firmware file.");
  path_->setReadOnly(true);
  progress_->setTextVisible(false);
  // Range 0 to 1 at value 0 shows an empty bar until SetProgressRange gives the real chunk count.
  progress_->setRange(0, 1);
  progress_->setValue(0);

  auto* warning = new QLabel(kWarning, this);
  warning->setObjectName("warning");
  auto* notice = new QLabel(kNotice, this);
  notice->setObjectName("notice");
  notice->setWordWrap(true);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(load_);
  fileRow->addWidget(path_, 1);
  fileRow->addWidget(bootloaderVersion_);
  auto* updateRow = new QGridLayout;
  updateRow->addWidget(start_, 0, 0);
  updateRow->addWidget(programMemory_, 0, 1);
  updateRow->addWidget(eeprom_, 1, 1);
  updateRow->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fileRow);
  layout->addWidget(warning);
  layout->addSpacing(8);
  layout->addWidget(notice);
  layout->addSpacing(8);
  layout->addLayout(updateRow);
  layout->addWidget(progress_);
  layout->addStretch(1);

  connect(load_, &QPushButton::clicked, this, &CViewFirmware::LoadFirmware);
  connect(start_, &QPushButton::clicked, this, &CViewFirmware::StartUpdate);
  // The query goes straight to the logic; ShowControls is not called after it.
  connect(bootloaderVersion_, &QPushButton::clicked, this, [this] { logic_->GetBootloaderVersion(); });
  // A user toggle updates the logic and marks the page changed, which ShowControls avoids for its
  // own updates.
  connect(eeprom_, &QCheckBox::toggled, this, [this](bool on) {
    logic_->SetWriteEeprom(on);
    MarkChanged();
  });
  ShowControls();
}

CViewFirmware::~CViewFirmware() = default;

tw::SettingsSectionOwner& CViewFirmware::SettingsOwner() { return settings_; }

void CViewFirmware::UpdateForReader() {
  logic_->UpdateForReader();
  ShowControls();
}

void CViewFirmware::SetDefaults() {
  logic_->SetDefaults();
  ShowControls();
}

void CViewFirmware::ShowControls() {
  const tw::FirmwareControls controls = logic_->Controls();
  // Enabled states come only from the logic's Controls(); the path field follows the load button.
  load_->setEnabled(controls.loadFirmware);
  bootloaderVersion_->setEnabled(controls.bootloaderVersion);
  start_->setEnabled(controls.startUpdate);
  eeprom_->setEnabled(controls.writeEeprom);
  programMemory_->setEnabled(controls.writeProgramMemory);
  path_->setEnabled(controls.loadFirmware);
  {
    // Blocks toggled while the logic's flag is shown. Otherwise the handler would call
    // SetWriteEeprom again and mark the page changed just for a refresh.
    const QSignalBlocker quiet(eeprom_);
    eeprom_->setChecked(logic_->WriteEeprom());
  }
  // This box has no connected signal, so no blocker is needed.
  programMemory_->setChecked(logic_->WriteProgramMemory());
  if (controls.clearProgress) progress_->setValue(0);
  const QString path = QString::fromStdString(logic_->Path());
  // Set only when the text differs, so a refresh leaves the cursor alone. The cursor is put at the
  // end so the file name shows on a long path.
  if (path_->text() != path) {
    path_->setText(path);
    path_->setCursorPosition(static_cast<int>(path.size()));
    path_->deselect();
  }
}

void CViewFirmware::LoadFirmware() {
  QFileDialog dialog(this, "Open");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({"Encrypted Firmware Files (*.efw)", "All Files (*)"});
  dialog.setDefaultSuffix("efw");
  // Cancel, or no file chosen, keeps the current file and path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  LoadFile(dialog.selectedFiles().front());
}

void CViewFirmware::LoadFile(const QString& path) {
  {
    // The cursor is scoped so the arrow returns before ShowControls. ShowControls then shows the
    // logic's path, which may differ from the one chosen here.
    const WaitCursor wait;
    path_->setText(path);
    path_->setCursorPosition(static_cast<int>(path.size()));
    logic_->LoadFirmware(path.toStdString(), *this);
  }
  ShowControls();
}

void CViewFirmware::StartUpdate() {
  // While the update runs only the progress bar moves.
  for (QWidget* input : std::initializer_list<QWidget*>{start_, load_, bootloaderVersion_, eeprom_}) {
    input->setEnabled(false);
  }
  logic_->StartUpdate(*this);
  // ConfirmUpdate sets the wait cursor at most once, so it is restored at most once here. If the
  // update was not confirmed, there is nothing to restore.
  if (waitCursor_) QApplication::restoreOverrideCursor();
  waitCursor_ = false;
  // The reader may have been reopened: every control follows the connection as it is now.
  ShowControls();
}

bool CViewFirmware::AskPassword(tw::SecretText& password) { return password_->Ask(password); }

bool CViewFirmware::AskPin(tw::SecretText& pin) {
  // The PIN can be asked while the wait cursor is up, so an arrow is pushed over it and popped
  // again afterwards.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool accepted = pin_->Ask(pin);
  QApplication::restoreOverrideCursor();
  return accepted;
}

bool CViewFirmware::ConfirmUpdate() {
  const bool yes = QMessageBox::question(this, ToQString(tw::firmware_messages::kUpdateTitle),
                                         ToQString(tw::firmware_messages::kConfirm),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
  // The wait cursor from the confirmation to the end of the update.
  if (yes && !waitCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
  // Stays true once set, so a second confirmation pushes no second cursor.
  waitCursor_ = waitCursor_ || yes;
  return yes;
}

void CViewFirmware::ShowMessage(const tw::FirmwareMessage& message) {
  const QMessageBox::Icon icon =
      message.icon == tw::MessageIcon::kError ? QMessageBox::Critical : QMessageBox::Information;
  QMessageBox box(icon, ToQString(message.title), ToQString(message.text), QMessageBox::Ok, this);
  box.exec();
}

// At least 1, because a range of 0 to 0 makes QProgressBar show a busy indicator instead of a
// position.
void CViewFirmware::SetProgressRange(int chunks) { progress_->setRange(0, std::max(chunks, 1)); }

void CViewFirmware::SetProgress(int position) {
  progress_->setValue(position);
  // The update runs on this thread: paint now, and let other windows paint, but take no input.
  progress_->repaint();
  // Repaints now and lets other windows paint, while key and mouse input stays queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CViewFirmware::Wait(std::chrono::milliseconds duration) {
  // A local event loop that the single-shot timer quits; exec returns after `duration` and takes
  // no user input meanwhile.
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}
