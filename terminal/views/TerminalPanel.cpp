#include "terminal/views/TerminalPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "terminal/SystemCommand.h"
#include "terminal/views/CMacroDefinitions.h"
#include "terminal/views/LogView.h"
#include "terminal/views/ReceiveLed.h"
#include "ui/QtText.h"

namespace {

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

// Shows the wait cursor while a quick button's exchange runs.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TerminalPanel::TerminalPanel(tw::TerminalLogic& logic, tw::LogDocument& log, QWidget* parent)
    : QWidget(parent), logic_(logic) {
  setObjectName(QStringLiteral("terminalPanel"));
  tickTimer_.setSingleShot(true);
  tickTimer_.setTimerType(Qt::PreciseTimer);
  connect(&tickTimer_, &QTimer::timeout, this, &TerminalPanel::Tick);
  logView_ = new LogView(log, this);
  BuildWidgets();
  logic_.SetHost(this);
  Sync();
}

TerminalPanel::~TerminalPanel() {
  tickTimer_.stop();
  logic_.SetHost(nullptr);
}

QPushButton* TerminalPanel::AddButton(const char* objectName, const char* caption, const char* toolTip) {
  auto* button = new QPushButton(QString::fromLatin1(caption), this);
  button->setObjectName(QString::fromLatin1(objectName));
  if (toolTip != nullptr) button->setToolTip(QString::fromLatin1(toolTip));
  button->setAutoDefault(false);
  return button;
}

QCheckBox* TerminalPanel::AddBox(const char* objectName, const char* caption, const char* toolTip) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), this);
  box->setObjectName(QString::fromLatin1(objectName));
  if (toolTip != nullptr) box->setToolTip(QString::fromLatin1(toolTip));
  return box;
}

void TerminalPanel::BuildWidgets() {
  select_ = AddButton("selectButton", "Select", "Select a single card in the antenna field.");
  continuousRead_ = AddButton("contReadButton", "Cont. Read", "Starts the continuous read mode.");
  stopContinuousRead_ = AddButton("stopContReadButton", "Stop C. Read", "Stops the continuous read mode.");
  antennaOn_ = AddButton("antennaOnButton", "Antenna On", "Switches on the antenna field.");
  antennaOff_ = AddButton("antennaOffButton", "Antenna Off", "Switches off the antenna field.");
  reset_ = AddButton("resetButton", "Reset", "Resets the reader.");

  auto* speedGroup = new QGroupBox(QStringLiteral("Highspeed Select"), this);
  speedGroup->setObjectName(QStringLiteral("highspeedGroup"));
  speeds_ = new QButtonGroup(this);
  // Two rows of rates beside the button, so the group fits the narrow window.
  auto* speedLayout = new QGridLayout(speedGroup);
  speedLayout->setContentsMargins(6, 2, 6, 4);
  speedLayout->setHorizontalSpacing(8);
  speedLayout->setVerticalSpacing(2);
  for (std::size_t i = 0; i < tw::kHighSpeedCaptions.size(); ++i) {
    auto* radio = new QRadioButton(tw::FromLatin1View(tw::kHighSpeedCaptions[i]), speedGroup);
    radio->setObjectName(QStringLiteral("speed%1").arg(i));
    speeds_->addButton(radio, static_cast<int>(i));
    speedLayout->addWidget(radio, static_cast<int>(i / 2), static_cast<int>(i % 2));
  }
  speedLayout->setColumnStretch(2, 1);
  highspeedSelect_ = AddButton("highspeedSelectButton", "Select",
                               "Select a single card in the antenna field and uses 256 byte frame size with high "
                               "baud rates.");
  highspeedSelect_->setParent(speedGroup);
  speedLayout->addWidget(highspeedSelect_, 0, 3, 2, 1, Qt::AlignVCenter);

  auto* separator = new QFrame(this);
  separator->setObjectName(QStringLiteral("separator"));
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);

  countLabel_ = new QLabel(QStringLiteral("&Cmd:Data(0:0)"), this);
  countLabel_->setObjectName(QStringLiteral("countLabel"));
  hideRemarks_ = AddBox("hideRemarksBox", "Hide &Remarks", "Hides the remarks in the view area.");
  macro_ = AddButton("macroButton", "Macro", "Define macros.");

  commandLine_ = new QComboBox(this);
  commandLine_->setObjectName(QStringLiteral("commandLine"));
  commandLine_->setEditable(true);
  commandLine_->setInsertPolicy(QComboBox::NoInsert);
  // Typing must never be completed from the list behind the user's back.
  commandLine_->setCompleter(nullptr);
  commandLine_->setMaxVisibleItems(20);
  commandLine_->lineEdit()->installEventFilter(this);
  countLabel_->setBuddy(commandLine_);

  auto* historyLabel = new QLabel(QStringLiteral("&History"), this);
  automaticSend_ = AddBox("automaticSendBox", "&Automatic Send",
                          "Sends the command and data immediately after selecting from history.");
  clearHistory_ = AddButton("clearHistoryButton", "Clear", "Clears the sent history.");
  history_ = new QComboBox(this);
  history_->setObjectName(QStringLiteral("history"));
  history_->setMaxVisibleItems(20);
  historyLabel->setBuddy(history_);

  debugOutput_ = AddBox("debugOutputBox", "&Debug Output",
                        "Enables/Disables debug output. \">>\" denotes output. \"<<\" denotes input. \"&&\" denotes a "
                        "buffer overflow.");
  logTiming_ = AddBox("logTimingBox", "Log &Timing", "Enables/Disables Log Timing. Only works within the Terminal.");
  broadcast_ = AddBox("broadcastBox", "&Broadcast", "Uses Station ID FFh to broadcast all readers.");

  send_ = AddButton("sendButton", "Send Data", "Send the command with data to the reader.");
  send_->setDefault(true);
  led_ = new ReceiveLed(this);
  led_->setToolTip(QStringLiteral("The LED indicates incoming data."));
  loop_ = AddBox("loopBox", "&Loop", "Sends the command and data as long as the loop sending is stopped.");
  clearView_ = AddButton("clearViewButton", "Clear View", "Empties view.");
  expectations_ = new QLabel(this);
  expectations_->setObjectName(QStringLiteral("expectationsLabel"));
  expectations_->setToolTip(QStringLiteral("The ::expect checks of the last macro run."));
  expectations_->hide();

  // ---- layout ----
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  auto* quick = new QGridLayout;
  quick->setHorizontalSpacing(4);
  quick->setVerticalSpacing(4);
  quick->addWidget(select_, 0, 0);
  quick->addWidget(continuousRead_, 0, 1);
  quick->addWidget(stopContinuousRead_, 0, 2);
  quick->addWidget(antennaOn_, 1, 0);
  quick->addWidget(antennaOff_, 1, 1);
  quick->addWidget(reset_, 1, 2);
  layout->addLayout(quick);
  layout->addWidget(speedGroup);
  layout->addWidget(separator);

  auto* commandHeader = new QHBoxLayout;
  commandHeader->addWidget(countLabel_, 1);
  commandHeader->addWidget(hideRemarks_);
  commandHeader->addWidget(macro_);
  layout->addLayout(commandHeader);
  layout->addWidget(commandLine_);

  auto* historyHeader = new QHBoxLayout;
  historyHeader->addWidget(historyLabel, 1);
  historyHeader->addWidget(automaticSend_);
  historyHeader->addWidget(clearHistory_);
  layout->addLayout(historyHeader);
  layout->addWidget(history_);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(debugOutput_);
  boxes->addWidget(logTiming_);
  boxes->addWidget(broadcast_);
  boxes->addStretch(1);
  layout->addLayout(boxes);

  auto* sendRow = new QHBoxLayout;
  sendRow->addWidget(send_);
  sendRow->addWidget(led_);
  sendRow->addWidget(loop_);
  sendRow->addWidget(expectations_);
  sendRow->addStretch(1);
  sendRow->addWidget(clearView_);
  layout->addLayout(sendRow);
  layout->addWidget(logView_, 1);

  // ---- events ----
  connect(select_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::Select); });
  connect(continuousRead_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::ContinuousRead); });
  connect(stopContinuousRead_, &QPushButton::clicked, this,
          [this] { RunQuick(tw::QuickCommand::StopContinuousRead); });
  connect(antennaOn_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::AntennaOn); });
  connect(antennaOff_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::AntennaOff); });
  connect(reset_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::Reset); });
  connect(highspeedSelect_, &QPushButton::clicked, this, [this] { RunQuick(tw::QuickCommand::HighspeedSelect); });
  connect(speeds_, &QButtonGroup::idClicked, this, [this](int id) { logic_.SetHighSpeedIndex(id); });

  connect(hideRemarks_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetHideRemarks(on); });
  connect(macro_, &QPushButton::clicked, this, &TerminalPanel::OpenMacroDefinitions);
  connect(commandLine_, &QComboBox::editTextChanged, this,
          [this](const QString& text) { logic_.SetCommandLine(ToLatin1(text)); });
  connect(commandLine_, &QComboBox::activated, this, [this](int index) {
    // The combo box finishes applying the choice first; then the name may get its ":".
    const QString chosen = commandLine_->itemText(index);
    QTimer::singleShot(0, this, [this, chosen] {
      logic_.ChooseCommand(ToLatin1(chosen));
      commandLine_->lineEdit()->setCursorPosition(static_cast<int>(commandLine_->currentText().size()));
    });
  });

  connect(automaticSend_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetAutomaticSend(on); });
  connect(clearHistory_, &QPushButton::clicked, this, [this] { logic_.ClearHistory(); });
  connect(history_, &QComboBox::activated, this,
          [this](int index) { logic_.ChooseHistory(static_cast<std::size_t>(index)); });

  connect(debugOutput_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetDebugOutput(on); });
  connect(logTiming_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetLogTiming(on); });
  connect(broadcast_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetBroadcast(on); });
  connect(send_, &QPushButton::clicked, this, [this] { logic_.SendData(); });
  connect(loop_, &QCheckBox::toggled, this, [this](bool on) { logic_.SetLoop(on); });
  connect(clearView_, &QPushButton::clicked, this, [this] { logic_.ClearView(); });
}

// ---- state --------------------------------------------------------------------------------

void TerminalPanel::Sync() {
  const tw::TerminalEnabling& enabling = logic_.Enabling();
  select_->setEnabled(enabling.select);
  continuousRead_->setEnabled(enabling.continuousRead);
  stopContinuousRead_->setEnabled(enabling.stopContinuousRead);
  antennaOn_->setEnabled(enabling.antennaOn);
  antennaOff_->setEnabled(enabling.antennaOff);
  reset_->setEnabled(enabling.reset);
  highspeedSelect_->setEnabled(enabling.highspeedSelect);
  send_->setEnabled(enabling.sendData);
  debugOutput_->setEnabled(enabling.debugOutput);
  logTiming_->setEnabled(enabling.logTiming);
  broadcast_->setEnabled(enabling.broadcast);
  loop_->setEnabled(enabling.loop);
  send_->setText(tw::FromLatin1View(logic_.SendCaption()));

  const tw::TerminalOptions& options = logic_.Options();
  const auto check = [](QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
  };
  check(hideRemarks_, options.hideRemarks);
  check(automaticSend_, options.automaticSend);
  check(debugOutput_, options.debugOutput);
  check(logTiming_, options.logTiming);
  check(broadcast_, options.broadcast);
  check(loop_, options.loop);
  if (QAbstractButton* speed = speeds_->button(options.highSpeedIndex)) {
    const QSignalBlocker block(speed);
    speed->setChecked(true);
  }

  {
    const QSignalBlocker block(commandLine_);
    QLineEdit* edit = commandLine_->lineEdit();
    if (logic_.CommandList() != shownCommands_) {
      shownCommands_ = logic_.CommandList();
      const int cursor = edit->cursorPosition();
      commandLine_->clear();
      for (const std::string& name : shownCommands_) commandLine_->addItem(tw::FromLatin1View(name));
      commandLine_->setCurrentIndex(-1);
      edit->setText(tw::FromLatin1View(logic_.CommandLine()));
      edit->setCursorPosition(cursor);
    }
    const QString text = tw::FromLatin1View(logic_.CommandLine());
    if (edit->text() != text) {
      edit->setText(text);
      edit->setCursorPosition(static_cast<int>(text.size()));
    }
  }
  {
    const QSignalBlocker block(history_);
    if (logic_.History() != shownHistory_) {
      shownHistory_ = logic_.History();
      history_->clear();
      for (const std::string& line : shownHistory_) history_->addItem(tw::FromLatin1View(line));
    }
    history_->setCurrentIndex(logic_.HistorySelection());
  }
  countLabel_->setText(tw::FromLatin1View(logic_.CountLabel()));
  led_->SetState(logic_.Led());
  const tw::TerminalLogic::ExpectationTally& tally = logic_.Expectations();
  const bool showTally = tally.total > 0 && !logic_.MacroRunning();
  if (showTally) {
    expectations_->setText(QString::fromStdString(tw::ExpectationSummary(tally.met, tally.total)));
    // A failed check stands out in the log's red.
    expectations_->setStyleSheet(tally.met < tally.total ? QStringLiteral("color: red;") : QString());
  }
  expectations_->setVisible(showTally);
}

void TerminalPanel::Refresh() {
  logic_.Refresh();
  Sync();
}

// ---- actions ------------------------------------------------------------------------------

void TerminalPanel::RunQuick(tw::QuickCommand command) {
  const WaitCursor wait;
  logic_.RunQuickCommand(command);
}

void TerminalPanel::OpenMacroDefinitions() {
  CMacroDefinitions dialog(logic_.Macros(), this);
  dialog.SetSaver([this](const tw::MacroTable& table) { return logic_.AcceptMacros(table); },
                  tw::MacroSaveFailureText(logic_.MacroFile()));
  dialog.exec();
}

void TerminalPanel::ShowMacroMessage(std::string_view text) {
  QMessageBox box(QMessageBox::NoIcon, tw::FromLatin1View(tw::kMacroMessageTitle), tw::FromLatin1View(text), QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("macroMessage"));
  box.exec();
}

void TerminalPanel::keyPressEvent(QKeyEvent* event) {
  // "Send Data" is the default button: Enter anywhere in the window sends. The command line
  // passes Enter on to here, so this is the only place that reacts to it.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    if (send_->isEnabled()) logic_.SendData();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TerminalPanel::eventFilter(QObject* watched, QEvent* event) {
  // The command line's list opens with the down arrow, as in an extended combo box.
  if (watched == commandLine_->lineEdit() && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && commandLine_->count() > 0) {
      commandLine_->showPopup();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- tick ---------------------------------------------------------------------------------

void TerminalPanel::StartTick() {
  tickWanted_ = true;
  if (!inTick_ && !tickTimer_.isActive()) tickTimer_.start(tw::TerminalLogic::kTickInterval);
}

void TerminalPanel::StopTick() {
  tickWanted_ = false;
  tickTimer_.stop();
}

void TerminalPanel::Tick() {
  inTick_ = true;
  const std::chrono::milliseconds next = logic_.Tick();
  inTick_ = false;
  // A reopen inside the tick may have stopped and restarted the timer meanwhile.
  if (tickWanted_) tickTimer_.start(next);
}
