#include "app/gui/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>
#include <algorithm>
#include <string>
#include <vector>

#include "app/gui/CAboutDialog.h"
#include "app/gui/CCommSettings.h"
#include "app/gui/CSetTimeout.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightDoc.h"
#include "app/gui/SimulatorMenu.h"
#include "app/gui/CTagwrightView.h"
#include "app/logic/ProductInfo.h"
#include "destool/CDESTool.h"
#include "registers/views/CEditRegister.h"
#include "terminal/views/CDialogTerminal.h"
#include "ui/MessageBoxes.h"

namespace {

QIcon Icon(const QString& name) {
  return name.isEmpty() ? QIcon() : QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

// The icon of each state picture of the open buttons, in the toolbar bitmap's order.
QIcon OpenButtonPicture(int image) {
  static const char* const kNames[] = {"reader-opened", "reader-closed", "reader-fast-opened",
                                       "reader-fast-closed"};
  return Icon(QString::fromLatin1(kNames[image]));
}

// The manual: installed beside the program, else the source tree's docs/.
QString ManualPath() {
  const QString programDir = QCoreApplication::applicationDirPath();
  const QStringList candidates = {
      programDir + QStringLiteral("/../share/doc/tagwright/manual.html"),
      programDir + QStringLiteral("/docs/manual.html"),
      QStringLiteral(TAGWRIGHT_SOURCE_DOCS_DIR "/manual.html"),
  };
  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
  }
  return {};
}

}  // namespace

CMainFrame::CMainFrame(CTagwrightApp& app) : app_(app) {
  setObjectName(QStringLiteral("mainFrame"));
  setWindowTitle(QString::fromStdString(tw::MainWindowTitle(tw::ProductInfo::Current())));
  setWindowIcon(Icon(QStringLiteral("tagwright")));
  setAcceptDrops(true);

  doc_ = new CTagwrightDoc(app_, this);
  BuildMenus();
  BuildToolBars();

  // The single pane of the status bar is the message line for the status tips.
  statusBar()->setObjectName(QStringLiteral("statusBar"));
  // Shown whenever no status tip covers it.
  statusNotice_ = new QLabel(QStringLiteral("Ready"), statusBar());
  statusNotice_->setObjectName(QStringLiteral("statusNotice"));
  statusBar()->addWidget(statusNotice_, 1);

  view_ = new CTagwrightView(app_, this);
  setCentralWidget(view_);

  connect(&app_, &CTagwrightApp::commandStatesChanged, this, &CMainFrame::UpdateCommandStates);
  connect(qApp, &QApplication::focusChanged, this, &CMainFrame::UpdateCommandStates);
  ShowControls(app_.Connection().Controls());
}

CMainFrame::~CMainFrame() {
  // The windows going away below must not reach this half-destroyed frame.
  disconnect(qApp, nullptr, this, nullptr);
  disconnect(&app_, nullptr, this, nullptr);
}

void CMainFrame::ShowStatusNotice(const QString& text) {
  statusNotice_->setText(text.isEmpty() ? QStringLiteral("Ready") : text);
}

QString CMainFrame::StatusNotice() const { return statusNotice_->text(); }

QAction* CMainFrame::Action(Command command) const { return actions_[static_cast<int>(command)]; }

QAction* CMainFrame::AddAction(Command command, const QString& text, const QString& icon,
                               const QString& statusAndTip, const QKeySequence& shortcut) {
  auto* action = new QAction(Icon(icon), text, this);
  const qsizetype lineBreak = statusAndTip.indexOf(QLatin1Char('\n'));
  const QString status = lineBreak < 0 ? statusAndTip : statusAndTip.left(lineBreak);
  const QString tip = lineBreak < 0 ? statusAndTip : statusAndTip.mid(lineBreak + 1);
  action->setStatusTip(status);
  action->setToolTip(tip);
  action->setWhatsThis(status);
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // The accelerators work from the floating windows too.
    action->setShortcutContext(Qt::ApplicationShortcut);
  }
  actions_[static_cast<int>(command)] = action;
  return action;
}

void CMainFrame::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(AddAction(Command::kFileOpen, QStringLiteral("&Open...\tCtrl+O"),
                            QStringLiteral("open"),
                            QStringLiteral("Open a settings file\nOpen"),
                            QKeySequence(Qt::CTRL | Qt::Key_O)));
  file->addAction(AddAction(Command::kFileSave, QStringLiteral("&Save\tCtrl+S"),
                            QStringLiteral("save"),
                            QStringLiteral("Save the settings of all pages\nSave"),
                            QKeySequence(Qt::CTRL | Qt::Key_S)));
  file->addAction(AddAction(Command::kFileSaveAs, QStringLiteral("Save &As..."), {},
                            QStringLiteral("Save the settings of all pages under a new name\n"
                                           "Save As")));
  file->addSeparator();
  file->addAction(AddAction(Command::kExit, QStringLiteral("E&xit"), {},
                            QStringLiteral("Quit the application\nExit")));

  QMenu* reader = menuBar()->addMenu(QStringLiteral("&Reader"));
  reader->addAction(AddAction(Command::kScanPorts, QStringLiteral("&Scan all available ports\tF8"),
                              QStringLiteral("scan"),
                              QStringLiteral("Scan all available Ports\nScan available Ports"),
                              QKeySequence(Qt::Key_F8)));
  reader->addSeparator();
  reader->addAction(AddAction(Command::kOpenClose, QStringLiteral("&Open / Close Reader\tF5"),
                              QStringLiteral("reader-closed"),
                              QStringLiteral("Open / Close Reader\nOpen / Close Reader"),
                              QKeySequence(Qt::Key_F5)));
  reader->addAction(AddAction(Command::kOpenCloseFast,
                              QStringLiteral("Open / &Close Reader fast\tF6"),
                              QStringLiteral("reader-fast-closed"),
                              QStringLiteral("Open / Close Reader fast\nOpen / Close Reader fast"),
                              QKeySequence(Qt::Key_F6)));
  reader->addAction(AddAction(Command::kOpenManually, QStringLiteral("Open Reader &manually\tF7"),
                              {},
                              QStringLiteral("Open the reader with a chosen protocol and baud "
                                             "rate\nOpen Reader manually"),
                              QKeySequence(Qt::Key_F7)));
  reader->addSeparator();
  reader->addAction(AddAction(Command::kSetTimeout, QStringLiteral("S&et Communication Timeout"),
                              QStringLiteral("timeout"),
                              QStringLiteral("Sets the communication timeout of the reader.\n"
                                             "Set communication timeout.")));
  reader->addAction(AddAction(Command::kResetCommunication,
                              QStringLiteral("&Reset Communication\tEsc"), {},
                              QStringLiteral("Abort continuous read mode and clear the "
                                             "communication buffer."),
                              QKeySequence(Qt::Key_Escape)));
  reader->addSeparator();
  reader->addAction(AddAction(Command::kSetDefaults, QStringLiteral("Set &Factory Defaults\tCtrl+D"),
                              QStringLiteral("defaults"),
                              QStringLiteral("Set Factory Default Settings\nSet to Default"),
                              QKeySequence(Qt::CTRL | Qt::Key_D)));
  reader->addAction(AddAction(Command::kSetImmediately,
                              QStringLiteral("Set Register / &Flag immediately"),
                              QStringLiteral("set-immediately"),
                              QStringLiteral("Set Register / Flag immediately for focused input "
                                             "control\nSet Register / Flag")));
  reader->addAction(AddAction(Command::kApplySettings, QStringLiteral("&Apply Settings\tCtrl+W"),
                              QStringLiteral("apply"),
                              QStringLiteral("Apply Register Settings\nApply Settings"),
                              QKeySequence(Qt::CTRL | Qt::Key_W)));

  // Only a simulated reader has a field to put cards in.
  if (app_.Simulator() != nullptr) new SimulatorMenu(*app_.Simulator(), menuBar(), this);

  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  window->addAction(AddAction(Command::kTerminal, QStringLiteral("&Terminal\tCtrl+T"),
                              QStringLiteral("terminal"),
                              QStringLiteral("Shows / Hides the Terimal Window\n"
                                             "Shows / Hides Terminal"),
                              QKeySequence(Qt::CTRL | Qt::Key_T)));
  window->addAction(AddAction(Command::kDesTool, QStringLiteral("&DES Tool"),
                              QStringLiteral("des-tool"),
                              QStringLiteral("Shows / Hides the DES Tool\nShows / Hides DES Tool")));
  window->addAction(AddAction(Command::kEditRegister, QStringLiteral("&Edit Register\tCtrl+R"),
                              QStringLiteral("edit-register"),
                              QStringLiteral("Shows / Hides the Edit Register Window\n"
                                             "Shows / Hides Edit Register Window"),
                              QKeySequence(Qt::CTRL | Qt::Key_R)));
  for (Command c : {Command::kTerminal, Command::kDesTool, Command::kEditRegister}) {
    Action(c)->setCheckable(true);
  }

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(AddAction(Command::kHelpTopics, QStringLiteral("&Help Topics"), {},
                            QStringLiteral("List Help topics\nHelp Topics"),
                            QKeySequence(Qt::Key_F1)));
  help->addSeparator();
  help->addAction(AddAction(Command::kAbout, QStringLiteral("&About..."), {},
                            QStringLiteral("Display program information and version numbers\n"
                                           "About")));
  AddAction(Command::kContextHelp, QStringLiteral("What's This?"), QStringLiteral("help"),
            QStringLiteral("Display help for clicked buttons, menus and windows\nHelp"),
            QKeySequence(Qt::SHIFT | Qt::Key_F1));
  addAction(Action(Command::kContextHelp));

  connect(Action(Command::kFileOpen), &QAction::triggered, this, [this] { doc_->OnFileOpen(this); });
  connect(Action(Command::kFileSave), &QAction::triggered, this, [this] { doc_->OnFileSave(this); });
  connect(Action(Command::kFileSaveAs), &QAction::triggered, this,
          [this] { doc_->OnFileSaveAs(this); });
  connect(Action(Command::kExit), &QAction::triggered, this, &QWidget::close);
  connect(Action(Command::kScanPorts), &QAction::triggered, this, &CMainFrame::ScanPorts);
  connect(Action(Command::kOpenClose), &QAction::triggered, this, [this] {
    app_.Devices().AddExtraDevice(deviceList_->currentText().toStdString());
    app_.Connection().OpenOrClose();
  });
  connect(Action(Command::kOpenCloseFast), &QAction::triggered, this, [this] {
    app_.Devices().AddExtraDevice(deviceList_->currentText().toStdString());
    app_.Connection().OpenOrCloseFast();
  });
  connect(Action(Command::kOpenManually), &QAction::triggered, this, &CMainFrame::OpenManually);
  connect(Action(Command::kSetTimeout), &QAction::triggered, this,
          &CMainFrame::SetCommunicationTimeout);
  connect(Action(Command::kResetCommunication), &QAction::triggered, this,
          [this] { app_.Connection().ResetCommunication(); });
  connect(Action(Command::kSetDefaults), &QAction::triggered, this,
          [this] { view_->SetFactoryDefaults(); });
  connect(Action(Command::kSetImmediately), &QAction::triggered, this,
          [this] { view_->SetImmediately(); });
  connect(Action(Command::kApplySettings), &QAction::triggered, this,
          [this] { view_->ApplySettings(); });
  connect(Action(Command::kTerminal), &QAction::triggered, this, [this] {
    CDialogTerminal* terminal = app_.Terminal();
    if (terminal->isVisible()) {
      terminal->hide();
    } else {
      terminal->show();
      terminal->Refresh();
    }
  });
  connect(Action(Command::kDesTool), &QAction::triggered, this,
          [this] { app_.DesTool()->ToggleVisible(); });
  connect(Action(Command::kEditRegister), &QAction::triggered, this,
          [this] { app_.EditRegister()->ToggleVisible(); });
  connect(Action(Command::kHelpTopics), &QAction::triggered, this, &CMainFrame::ShowHelp);
  connect(Action(Command::kAbout), &QAction::triggered, this, &CMainFrame::ShowAbout);
  connect(Action(Command::kContextHelp), &QAction::triggered, this,
          [] { QWhatsThis::enterWhatsThisMode(); });
}

void CMainFrame::BuildToolBars() {
  const QSize iconSize(20, 20);
  toolBar1_ = addToolBar(QStringLiteral("Standard"));
  toolBar1_->setObjectName(QStringLiteral("toolBar1"));
  toolBar2_ = addToolBar(QStringLiteral("Reader"));
  toolBar2_->setObjectName(QStringLiteral("toolBar2"));
  for (QToolBar* bar : {toolBar1_, toolBar2_}) {
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(iconSize);
    bar->setContentsMargins(3, 3, 3, 3);
    bar->setAllowedAreas(Qt::TopToolBarArea);
  }

  toolBar1_->addAction(Action(Command::kFileOpen));
  toolBar1_->addAction(Action(Command::kFileSave));
  toolBar1_->addSeparator();
  toolBar1_->addAction(Action(Command::kSetDefaults));
  toolBar1_->addAction(Action(Command::kSetImmediately));
  toolBar1_->addAction(Action(Command::kApplySettings));
  toolBar1_->addSeparator();
  toolBar1_->addAction(Action(Command::kSetTimeout));
  toolBar1_->addSeparator();
  toolBar1_->addAction(Action(Command::kTerminal));
  toolBar1_->addAction(Action(Command::kEditRegister));
  toolBar1_->addAction(Action(Command::kDesTool));
  toolBar1_->addSeparator();
  toolBar1_->addAction(Action(Command::kContextHelp));

  deviceList_ = new QComboBox(toolBar2_);
  deviceList_->setObjectName(QStringLiteral("deviceList"));
  deviceList_->setEditable(true);
  deviceList_->setInsertPolicy(QComboBox::NoInsert);
  deviceList_->setFixedWidth(232);
  deviceList_->setMaxVisibleItems(12);
  deviceList_->setStatusTip(QStringLiteral("Set Communication Device"));
  deviceList_->setToolTip(QStringLiteral("Set Communication Device"));
  deviceList_->setWhatsThis(QStringLiteral("Set Communication Device"));
  deviceList_->lineEdit()->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
  connect(deviceList_, &QComboBox::currentTextChanged, this, &CMainFrame::DeviceTextChanged);
  toolBar2_->addWidget(deviceList_);
  toolBar2_->addAction(Action(Command::kScanPorts));
  toolBar2_->addSeparator();
  toolBar2_->addAction(Action(Command::kOpenClose));
  toolBar2_->addAction(Action(Command::kOpenCloseFast));
  Action(Command::kOpenClose)->setCheckable(true);
  Action(Command::kOpenCloseFast)->setCheckable(true);
}

void CMainFrame::ScanPorts() {
  scanning_ = true;
  deviceList_->clear();
  for (const std::string& name : app_.Devices().Scan()) {
    deviceList_->addItem(QString::fromStdString(name));
  }
  scanning_ = false;
  deviceList_->setCurrentIndex(deviceList_->count() > 0 ? 0 : -1);
  DeviceTextChanged(deviceList_->currentText());
}

void CMainFrame::SelectDevice(const QString& name) {
  app_.Devices().AddExtraDevice(name.toStdString());
  int index = deviceList_->findText(name);
  if (index < 0) {
    // Keeps the list sorted as the scan sorts it.
    std::vector<std::string> names;
    for (int i = 0; i < deviceList_->count(); ++i) names.push_back(deviceList_->itemText(i).toStdString());
    names.push_back(name.toStdString());
    tw::DeviceCatalog::SortNames(names);
    index = static_cast<int>(std::find(names.begin(), names.end(), name.toStdString()) - names.begin());
    deviceList_->insertItem(index, name);
  }
  deviceList_->setCurrentIndex(index);
  DeviceTextChanged(deviceList_->currentText());
}

void CMainFrame::DeviceTextChanged(const QString& text) {
  if (scanning_) return;
  // An empty list leaves the start-up name, a serial name that opens nothing, rather than an
  // empty PC/SC reader name.
  app_.Connection().SetDeviceName(text.isEmpty() ? std::string("com") : text.toStdString());
  UpdateCommandStates();
}

void CMainFrame::ShowControls(const tw::ConnectionControls& controls) {
  controls_ = controls;
  QAction* openClose = Action(Command::kOpenClose);
  QAction* fast = Action(Command::kOpenCloseFast);
  openClose->setIcon(OpenButtonPicture(controls.openClose.image));
  openClose->setChecked(controls.openClose.pressed);
  fast->setIcon(OpenButtonPicture(controls.openCloseFast.image));
  fast->setChecked(controls.openCloseFast.pressed);
  deviceList_->setEnabled(controls.deviceList);
  UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
  const tw::ConnectionManager& connection = app_.Connection();
  const bool open = connection.IsOpen();
  const bool serial = connection.DeviceType() == tw::kDeviceSerial;
  const bool settings = app_.SettingsCommandsEnabled();
  Action(Command::kFileOpen)->setEnabled(settings);
  Action(Command::kFileSave)->setEnabled(settings);
  Action(Command::kFileSaveAs)->setEnabled(settings);
  Action(Command::kSetDefaults)->setEnabled(settings);
  Action(Command::kApplySettings)->setEnabled(app_.ApplyEnabled());
  Action(Command::kSetImmediately)
      ->setEnabled(open && serial && view_ != nullptr && view_->CanSetImmediately());
  Action(Command::kOpenClose)->setEnabled(controls_.openClose.enabled);
  Action(Command::kOpenCloseFast)->setEnabled(controls_.openCloseFast.enabled);
  Action(Command::kScanPorts)->setEnabled(!open);
  Action(Command::kOpenManually)->setEnabled(serial && !open);
  Action(Command::kSetTimeout)->setEnabled(serial);
  Action(Command::kResetCommunication)->setEnabled(open);
  if (app_.Terminal()) Action(Command::kTerminal)->setChecked(app_.Terminal()->isVisible());
  if (app_.DesTool()) Action(Command::kDesTool)->setChecked(app_.DesTool()->isVisible());
  if (app_.EditRegister()) {
    Action(Command::kEditRegister)->setChecked(app_.EditRegister()->isVisible());
  }
}

void CMainFrame::OpenManually() {
  tw::ConnectionManager& connection = app_.Connection();
  CCommSettings dialog(connection.ManualBaudRate(), connection.ManualProtocol(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  app_.Devices().AddExtraDevice(deviceList_->currentText().toStdString());
  connection.OpenManually(dialog.Choice().BaudRate(), dialog.Choice().Protocol());
}

void CMainFrame::SetCommunicationTimeout() {
  CSetTimeout dialog(app_.Connection().TimeoutMs(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  app_.Connection().SetTimeoutMs(static_cast<std::uint32_t>(dialog.AcceptedMs()));
}

void CMainFrame::ShowHelp() {
  const QString manual = ManualPath();
  if (manual.isEmpty() || !QDesktopServices::openUrl(QUrl::fromLocalFile(manual))) {
    ShowErrorBox(this, QStringLiteral("The manual (manual.html) cannot be opened."));
  }
}

void CMainFrame::ShowAbout() {
  CAboutDialog dialog(this);
  dialog.exec();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile()) {
    event->acceptProposedAction();
  }
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.constFirst().isLocalFile()) return;
  event->acceptProposedAction();
  doc_->OpenFile(urls.constFirst().toLocalFile(), this);
}
