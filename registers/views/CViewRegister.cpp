/*
 * Builds the Register page's widgets, forwards what the user does to tw::RegisterPageLogic and
 * then shows what the logic holds. The constructor lays out the groups and panels, and
 * ConnectControls wires each widget signal to a logic handler followed by Redraw. Redraw copies
 * the logic's state into every widget through ShowLogic, then redraws the attached Edit Register
 * window and emits the page's signals. Reader operations build a fresh register connection with
 * RegisterLink for each call and drop it when the call ends. The Edit Register window is linked
 * through AttachEditRegister, which also hands its logic to the page's logic.
 */
#include "registers/views/CViewRegister.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "registers/PcscRegisterConnection.h"
#include "registers/ReaderRegisterConnection.h"
#include "registers/views/CEditRegister.h"
#include "session/SettingsSection.h"
#include "session/SettingsWriter.h"
#include "session/TerminalPause.h"
#include "ui/HexLineEdit.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace {

// Every hex edit on the page takes two digits and is sized for two with FitWidthTo.
constexpr int kHexDigits = 2;

// The register connection of the open reader; null while none is open.
std::unique_ptr<tw::RegisterConnection> RegisterLink(tw::ReaderConnection& connection) {
  if (!connection.IsOpen()) return nullptr;
  // Serial devices are reached through their reader object; every other device type goes through
  // the PC/SC connection, and null comes back when that is missing too.
  if (connection.DeviceType() == tw::kDeviceSerial) {
    if (tw::Reader* reader = connection.SerialReader()) {
      return std::make_unique<tw::ReaderRegisterConnection>(reader);
    }
    return nullptr;
  }
  if (tw::PcscConnection* pcsc = connection.Pcsc()) {
    return std::make_unique<tw::PcscRegisterConnection>(*pcsc);
  }
  return nullptr;
}

void SetTextIfDifferent(HexLineEdit* edit, const std::string& text) {
  const QString shown = QString::fromStdString(text);
  // Setting the same text again would move the caret of the field being typed in.
  if (edit->text() != shown) edit->setText(shown);
}

// A value that could not be read shows as a grey "??" in its empty edit, not as 00; its tool
// tip says why, in place of the edit's own tip.
void ShowUnknown(HexLineEdit* edit, bool unknown, const QString& ownTip = QString()) {
  const QString placeholder = unknown ? QStringLiteral("??") : QString();
  if (edit->placeholderText() != placeholder) edit->setPlaceholderText(placeholder);
  // With no ownTip, a known value clears the tip; the operation mode edit passes its built-in tip
  // so that a known value gets that tip back after it was unknown.
  edit->setToolTip(unknown ? QStringLiteral("Not read from the reader: the value is unknown.")
                           : ownTip);
}

}  // namespace

CViewRegister::CViewRegister(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kRegister, parent) {
  // The container tells this page when it is shown; Set Register / Flag immediately asks
  // IsShown() itself, so the logic may consider the page shown throughout.
  logic_.OnPageShown(true);
  // Changes the logic reports through this listener mark the page as changed (LogicChanged), not
  // just redraw it.
  logic_.SetChangeListener([this] { LogicChanged(); });

  auto* left = new QVBoxLayout;
  left->setSpacing(8);
  left->addWidget(BuildProtocolGroup());
  left->addWidget(BuildBaudGroup());
  statusText_ = new QLabel(this);
  statusText_->setObjectName(QStringLiteral("statusText"));
  left->addWidget(statusText_);
  // Stretch 1 gives the operation mode group the left column's spare height.
  left->addWidget(BuildOperationModeGroup(), 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(8);
  right->addWidget(BuildProtocolPanel());
  right->addWidget(BuildRegisterPanel());
  right->addStretch(1);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(10);
  layout->addLayout(left, 0);
  // Only the right column stretches sideways; the left keeps its natural width.
  layout->addLayout(right, 1);

  ConnectControls();
  // Shows the logic's initial state before any reader is open.
  Redraw();
}

CViewRegister::~CViewRegister() {
  // A window still attached has its logic disabled here, so it cannot write into this page's logic
  // after the page is gone.
  AttachEditRegister(nullptr);
  // The widgets outlive the logic by a moment; nothing they report on their way out may reach
  // it.
  for (QObject* child : findChildren<QObject*>()) {
    // Removes every connection from the child to this page, including the lambdas that use the
    // page as their context.
    child->disconnect(this);
    child->removeEventFilter(this);
  }
}

// ---- building ------------------------------------------------------------------------------

QWidget* CViewRegister::BuildProtocolGroup() {
  auto* group = new QGroupBox(QStringLiteral("&Protocol"), this);
  ascii_ = new QRadioButton(QStringLiteral("ASCII"), group);
  ascii_->setObjectName(QStringLiteral("asciiRadio"));
  binary_ = new QRadioButton(QStringLiteral("Binary"), group);
  binary_->setObjectName(QStringLiteral("binaryRadio"));
  // A starting choice only; the first Redraw sets the radios from the logic.
  ascii_->setChecked(true);
  auto* layout = new QHBoxLayout(group);
  layout->addWidget(ascii_);
  layout->addWidget(binary_);
  layout->addStretch(1);
  return group;
}

QWidget* CViewRegister::BuildBaudGroup() {
  auto* group = new QGroupBox(QStringLiteral("&Baud Rate"), this);
  baudSlider_ = new QSlider(Qt::Horizontal, group);
  baudSlider_->setObjectName(QStringLiteral("baudSlider"));
  // The real range comes from SliderMaximum in ShowLogic; 0..0 holds until then.
  baudSlider_->setRange(0, 0);
  // A click beside the handle moves one rate, as an arrow key does.
  baudSlider_->setPageStep(1);
  baudSlider_->setTickPosition(QSlider::TicksBelow);
  baudSlider_->setTickInterval(1);
  baudText_ = new QLabel(group);
  baudText_->setObjectName(QStringLiteral("baudText"));
  // Wide enough for the widest rate, so that the group keeps its size while the slider moves.
  baudText_->setMinimumWidth(
      baudText_->fontMetrics().horizontalAdvance(QStringLiteral("460800 Baud")));
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(baudSlider_);
  layout->addWidget(baudText_);
  return group;
}

QWidget* CViewRegister::BuildProtocolPanel() {
  auto* panel = new QWidget(this);
  protocolTabs_ = new QTabBar(panel);
  protocolTabs_->setObjectName(QStringLiteral("protocolTabs"));
  // Tab captions count from 1, while the indices handed to the logic count from 0.
  for (int tab = 1; tab <= tw::kProtocolTabs; ++tab) {
    protocolTabs_->addTab(QStringLiteral("Prot. %1").arg(tab));
  }
  protocolTabs_->setExpanding(false);
  protocolTabs_->setDrawBase(false);

  auto* frame = new QFrame(panel);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(frame);
  grid->setHorizontalSpacing(14);
  for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
    auto* box = new QCheckBox(QStringLiteral("Bit %1").arg(bit + 1), frame);
    box->setObjectName(QStringLiteral("bit%1").arg(bit + 1));
    // Check boxes have no focus signals of their own; eventFilter watches their FocusIn and
    // FocusOut.
    box->installEventFilter(this);
    bits_[static_cast<std::size_t>(bit)] = box;
    // Four rows per column: bit 5, for example, goes to row 1, column 1.
    grid->addWidget(box, bit % 4, bit / 4);
  }
  protocolEdit_ = new HexLineEdit(kHexDigits, 0, frame);
  protocolEdit_->setObjectName(QStringLiteral("protocolEdit"));
  protocolEdit_->FitWidthTo(kHexDigits);
  auto* value = new QHBoxLayout;
  value->addStretch(1);
  value->addWidget(protocolEdit_);
  // The hex value sits in row 4, under the bits, spanning both columns.
  grid->addLayout(value, 4, 0, 1, 2);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(protocolTabs_);
  layout->addWidget(frame);
  return panel;
}

QWidget* CViewRegister::BuildRegisterPanel() {
  auto* panel = new QWidget(this);
  registerTabs_ = new QTabBar(panel);
  registerTabs_->setObjectName(QStringLiteral("registerTabs"));
  for (int tab = 1; tab <= tw::kRegisterTabs; ++tab) {
    registerTabs_->addTab(QStringLiteral("Reg. %1").arg(tab));
  }
  registerTabs_->setExpanding(false);
  registerTabs_->setDrawBase(false);

  auto* frame = new QFrame(panel);
  frame->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(frame);
  grid->setHorizontalSpacing(8);
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    auto* label = new QLabel(QStringLiteral("Register"), frame);
    label->setObjectName(QStringLiteral("registerLabel%1").arg(slot + 1));
    auto* edit = new HexLineEdit(kHexDigits, 0, frame);
    edit->setObjectName(QStringLiteral("registerEdit%1").arg(slot + 1));
    edit->FitWidthTo(kHexDigits);
    // A mnemonic in the label text then moves the focus to its edit.
    label->setBuddy(edit);
    labels_[static_cast<std::size_t>(slot)] = label;
    edits_[static_cast<std::size_t>(slot)] = edit;
    // Slots 0–3 use columns 0 (label) and 1 (edit), and slots 4–7 use columns 3 and 4, with column
    // 2 as a 10-pixel gap; slot 6, for example, lands in row 2, label in column 3.
    const int column = (slot / 4) * 3;
    grid->addWidget(label, slot % 4, column);
    grid->addWidget(edit, slot % 4, column + 1);
  }
  grid->setColumnStretch(0, 1);
  grid->setColumnMinimumWidth(2, 10);
  grid->setColumnStretch(3, 1);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(registerTabs_);
  layout->addWidget(frame);
  return panel;
}

QWidget* CViewRegister::BuildOperationModeGroup() {
  // Both the edit and the card type list show this same tip.
  const QString tip = tw::FromUtf8View(tw::RegisterPageLogic::kOperationModeToolTip);
  auto* group = new QGroupBox(QStringLiteral("&Operation Mode"), this);
  operationModeEdit_ = new HexLineEdit(kHexDigits, 0, group);
  operationModeEdit_->setObjectName(QStringLiteral("operationModeEdit"));
  operationModeEdit_->FitWidthTo(kHexDigits);
  operationModeEdit_->setToolTip(tip);
  cardTypes_ = new QListWidget(group);
  cardTypes_->setObjectName(QStringLiteral("cardTypeList"));
  // Each click toggles its item without a modifier key, so several card types can be picked.
  cardTypes_->setSelectionMode(QAbstractItemView::MultiSelection);
  cardTypes_->setToolTip(tip);
  // At least seven text lines high, plus 8 pixels for the frame.
  cardTypes_->setMinimumHeight(cardTypes_->fontMetrics().height() * 7 + 8);
  auto* layout = new QVBoxLayout(group);
  layout->addWidget(operationModeEdit_);
  layout->addWidget(cardTypes_, 1);
  return group;
}

void CViewRegister::ConnectControls() {
  // clicked, unlike toggled, is not emitted by the setChecked calls in ShowLogic, so redrawing
  // does not feed back into the logic.
  connect(ascii_, &QRadioButton::clicked, this, [this] {
    logic_.OnProtocolRadio(false);
    Redraw();
  });
  connect(binary_, &QRadioButton::clicked, this, [this] {
    logic_.OnProtocolRadio(true);
    Redraw();
  });
  // Only the user's own moves: the position the page sets does not trigger actions.
  connect(baudSlider_, &QSlider::actionTriggered, this, [this] {
    logic_.OnSliderMoved(baudSlider_->sliderPosition());
    Redraw();
  });
  // currentChanged also fires when ShowLogic sets the tab, so changes made during a redraw are
  // ignored.
  connect(protocolTabs_, &QTabBar::currentChanged, this, [this](int tab) {
    if (redrawing_) return;
    logic_.OnProtocolTabChanged(tab);
    Redraw();
  });
  connect(registerTabs_, &QTabBar::currentChanged, this, [this](int tab) {
    if (redrawing_) return;
    logic_.OnRegisterTabChanged(tab);
    Redraw();
  });
  // Each box reports its own index; setCheckState in ShowLogic does not emit clicked.
  for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
    connect(bits_[static_cast<std::size_t>(bit)], &QCheckBox::clicked, this,
            [this, bit](bool checked) {
              logic_.OnBitClicked(bit, checked);
              Redraw();
            });
  }
  // textEdited fires for typing only, not for the setText in ShowLogic, so the page's own texts
  // never reach the logic as edits.
  connect(protocolEdit_, &HexLineEdit::textEdited, this, [this](const QString& text) {
    logic_.OnProtocolEditChanged(text.toStdString());
    Redraw();
  });
  connect(protocolEdit_, &HexLineEdit::focusLeft, this, [this] {
    logic_.OnProtocolEditFocusLost();
    Redraw();
  });
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    HexLineEdit* edit = edits_[static_cast<std::size_t>(slot)];
    connect(edit, &HexLineEdit::textEdited, this, [this, slot](const QString& text) {
      logic_.OnRegisterEditChanged(slot, text.toStdString());
      Redraw();
    });
    // The logic learns which slot has the focus; the attached Edit Register window follows that
    // slot.
    connect(edit, &HexLineEdit::focusEntered, this, [this, slot] {
      logic_.OnRegisterEditFocus(slot);
      Redraw();
    });
    connect(edit, &HexLineEdit::focusLeft, this, [this, slot] {
      logic_.OnRegisterEditFocusLost(slot);
      Redraw();
    });
  }
  connect(operationModeEdit_, &HexLineEdit::textEdited, this, [this](const QString& text) {
    logic_.OnOperationModeEditChanged(text.toStdString());
    Redraw();
  });
  connect(operationModeEdit_, &HexLineEdit::focusLeft, this, [this] {
    logic_.OnOperationModeEditFocusLost();
    Redraw();
  });
  // clear, addItem and setSelected in ShowCardTypes also emit this signal, hence the guard.
  connect(cardTypes_, &QListWidget::itemSelectionChanged, this, [this] {
    if (redrawing_) return;
    // The whole selection goes to the logic, one flag per row, with the current row.
    std::vector<bool> selected;
    for (int row = 0; row < cardTypes_->count(); ++row) {
      selected.push_back(cardTypes_->item(row)->isSelected());
    }
    logic_.OnCardTypeSelectionChanged(selected, cardTypes_->currentRow());
    Redraw();
  });
}

// ---- operations of the application ---------------------------------------------------------

void CViewRegister::UpdateForReader() {
  tw::ReaderConnection& connection = Context().Connection();
  // A snapshot of the connection's state for the logic, taken fresh on each call.
  tw::RegisterReaderState state;
  state.open = connection.IsOpen();
  state.family = connection.FamilyCode();
  state.deviceType = connection.DeviceType();
  state.asciiFlag = connection.IsAscii();
  state.portBaudRate = tw::GetBaudRate(connection.SerialPort());
  // The link lives only for this call and is destroyed when UpdateForReader returns.
  const std::unique_ptr<tw::RegisterConnection> link = RegisterLink(connection);
  logic_.Update(state, link.get());
  // Registers the logic marks unknown are logged only while a reader is open.
  if (const std::string unknown = logic_.UnknownRegisterList(); state.open && !unknown.empty()) {
    Context().Log().AppendLog("These registers could not be read: " + unknown + ".", tw::kLogRed);
  }
  // The settings file and the factory defaults need a reader of a known family.
  emit settingsCommandsEnabled(logic_.DocumentCommandsEnabled());
  Redraw();
}

void CViewRegister::SetDefaults() {
  logic_.SetDefaults();
  Redraw();
}

bool CViewRegister::ReadyToApplySettings() {
  const std::string unknown = logic_.UnknownRegisterList();
  // With an empty list every register holds a known value, so writing may go on.
  if (unknown.empty()) return true;
  ShowErrorBox(this, "These registers could not be read: " + unknown +
                         ".\n\nNothing was written. Enter their values, load a settings file or "
                         "set the factory defaults first.");
  return false;
}

void CViewRegister::ApplySettings() {
  tw::ReaderConnection& connection = Context().Connection();
  {
    std::unique_ptr<tw::RegisterConnection> link = RegisterLink(connection);
    // With no link, or when a write fails, settingsApplied is not emitted and the reader is not
    // reset.
    if (!link) return;
    // The pause is held for the whole write and released at the end of the block.
    const tw::TerminalPause pause(Context().Terminal());
    if (!logic_.WriteRegisters(*link)) return;
  }
  emit settingsApplied();
  // The reader takes the new settings when it restarts; reopening finds it at its new rate and
  // framing and reads the registers back.
  connection.ResetAndReconnect();
}

// The page must be shown as well as ready in the logic.
bool CViewRegister::CanSetImmediately() const { return IsShown() && logic_.CanSetImmediately(); }

void CViewRegister::SetImmediately() {
  // Checked again here, since this may be called without the caller asking first.
  if (!CanSetImmediately()) return;
  std::unique_ptr<tw::RegisterConnection> link = RegisterLink(Context().Connection());
  if (!link) return;
  const tw::TerminalPause pause(Context().Terminal());
  // A wait cursor covers the write and is restored right after it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  logic_.SetImmediately(*link);
  QApplication::restoreOverrideCursor();
}

void CViewRegister::AttachEditRegister(CEditRegister* window) {
  // Attaching the window that is already attached keeps its logic enabled.
  if (editWindow_ != nullptr && editWindow_ != window) {
    // The window must not keep writing into a page that lets it go.
    editWindow_->Logic().Disable();
  }
  editWindow_ = window;
  // The page's logic gets the window's logic, or null to detach it.
  logic_.AttachEditRegister(window != nullptr ? &window->Logic() : nullptr);
}

// ---- settings section ----------------------------------------------------------------------

std::string_view CViewRegister::SectionName() const { return tw::RegisterSettingsSection::kName; }

void CViewRegister::StoreSection(tw::SettingsWriter& out) const {
  // Each key and value pair from the logic is written as one text entry.
  for (const auto& [key, value] : logic_.StoreSettings()) out.WriteText(key, value);
}

void CViewRegister::LoadSection(const tw::SettingsSection& section) {
  std::vector<tw::SettingsPair> pairs;
  // The section's entries are copied in their order into the pairs the logic reads.
  for (const tw::SettingsEntry& entry : section.Entries()) {
    pairs.emplace_back(entry.key, entry.value);
  }
  logic_.LoadSettings(pairs);
  Redraw();
}

// ---- focus ---------------------------------------------------------------------------------

bool CViewRegister::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    // A menu opening over the page leaves the focus where it was.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // Finds which bit's box was watched; events for any other object fall through unchanged.
      for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
        if (watched != bits_[static_cast<std::size_t>(bit)]) continue;
        if (type == QEvent::FocusIn) {
          logic_.OnBitFocus(bit);
        } else {
          logic_.OnBitFocusLost(bit);
        }
        Redraw();
        break;
      }
    }
  }
  // The event always goes on to the base filter and is never consumed here.
  return CViewPage::eventFilter(watched, event);
}

// ---- display -------------------------------------------------------------------------------

void CViewRegister::LogicChanged() {
  // Marks the page changed before redrawing.
  MarkChanged();
  Redraw();
}

void CViewRegister::Redraw() {
  // Showing may move the focus (a disabled edit gives it up), which reports back here.
  if (redrawing_) {
    redrawAgain_ = true;
    return;
  }
  redrawing_ = true;
  // At most three passes, so a focus that keeps moving between edits cannot loop forever.
  for (int pass = 0; pass < 3; ++pass) {
    redrawAgain_ = false;
    ShowLogic();
    if (!redrawAgain_) break;
  }
  redrawing_ = false;
  // Runs after the guard is cleared, once per outermost Redraw.
  if (editWindow_ != nullptr) editWindow_->Redraw();
  emit baudChanged(logic_.Baud());
  emit commandStatesChanged();
}

void CViewRegister::ShowLogic() {
  for (int slot = 0; slot < tw::kRegisterSlots; ++slot) {
    const auto index = static_cast<std::size_t>(slot);
    // Slot labels come from the logic and change with the shown register tab.
    labels_[index]->setText(QString::fromStdString(logic_.SlotLabel(slot)));
    SetTextIfDifferent(edits_[index], logic_.SlotText(slot));
    ShowUnknown(edits_[index], logic_.SlotUnknown(slot));
    // Enabled state is set last, after the text and its unknown marking.
    edits_[index]->setEnabled(logic_.SlotEnabled(slot));
  }
  const bool protocolUnknown = logic_.ShownProtocolUnknown();
  for (int bit = 0; bit < tw::kProtocolBits; ++bit) {
    QCheckBox* box = bits_[static_cast<std::size_t>(bit)];
    box->setText(QString::fromStdString(logic_.BitLabel(bit)));
    // The bits of an unknown byte show the third state; the user cannot click into it.
    box->setTristate(protocolUnknown);
    // Unknown beats the bit's own state; otherwise the logic's bit decides.
    box->setCheckState(protocolUnknown        ? Qt::PartiallyChecked
                       : logic_.BitChecked(bit) ? Qt::Checked
                                                : Qt::Unchecked);
    box->setEnabled(logic_.BitsEnabled());
  }
  SetTextIfDifferent(protocolEdit_, logic_.ProtocolText());
  ShowUnknown(protocolEdit_, protocolUnknown);
  protocolEdit_->setEnabled(logic_.ProtocolEditEnabled());
  SetTextIfDifferent(operationModeEdit_, logic_.OperationModeText());
  ShowUnknown(operationModeEdit_, logic_.OperationModeUnknown(),
              tw::FromUtf8View(tw::RegisterPageLogic::kOperationModeToolTip));
  operationModeEdit_->setEnabled(logic_.OperationModeEnabled());
  ShowCardTypes();

  // With the framing unknown neither radio is chosen; an exclusive pair cannot show that.
  const bool framingUnknown = logic_.FramingUnknown();
  ascii_->setAutoExclusive(!framingUnknown);
  binary_->setAutoExclusive(!framingUnknown);
  // ASCII is checked only when the framing is known and binary is not checked.
  ascii_->setChecked(!framingUnknown && !logic_.BinaryChecked());
  binary_->setChecked(logic_.BinaryChecked());
  ascii_->setEnabled(logic_.RadiosEnabled());
  binary_->setEnabled(logic_.RadiosEnabled());
  // The range is set before the value, so the value is not clamped to the old range.
  baudSlider_->setRange(0, logic_.SliderMaximum());
  baudSlider_->setValue(logic_.SliderPosition());
  // With a single rate (maximum 0) there is nothing to choose, so the slider is disabled.
  baudSlider_->setEnabled(logic_.SliderMaximum() > 0);
  baudText_->setText(QString::fromStdString(logic_.BaudText()));
  statusText_->setText(QString::fromStdString(logic_.StatusText()));

  // Setting the tab only when it differs avoids a needless currentChanged.
  if (protocolTabs_->currentIndex() != logic_.ShownProtocolTab()) {
    protocolTabs_->setCurrentIndex(logic_.ShownProtocolTab());
  }
  if (registerTabs_->currentIndex() != logic_.ShownRegisterTab()) {
    registerTabs_->setCurrentIndex(logic_.ShownRegisterTab());
  }
}

void CViewRegister::ShowCardTypes() {
  const std::vector<tw::RegisterPageLogic::CardTypeItem>& types = logic_.CardTypes();
  // Rebuilt only when the count or a label differs, so an unchanged list keeps its scroll position
  // and current row.
  bool sameEntries = cardTypes_->count() == static_cast<int>(types.size());
  for (int row = 0; sameEntries && row < cardTypes_->count(); ++row) {
    sameEntries =
        cardTypes_->item(row)->text().toStdString() == types[static_cast<std::size_t>(row)].label;
  }
  if (!sameEntries) {
    cardTypes_->clear();
    for (const auto& type : types) cardTypes_->addItem(QString::fromStdString(type.label));
  }
  // After the rebuild the row count equals the logic's item count, so each row has its entry in
  // types.
  for (int row = 0; row < cardTypes_->count(); ++row) {
    QListWidgetItem* item = cardTypes_->item(row);
    const bool selected = types[static_cast<std::size_t>(row)].selected;
    // Only items whose selection differs are touched, which keeps selection signals down.
    if (item->isSelected() != selected) item->setSelected(selected);
  }
  cardTypes_->setEnabled(logic_.CardTypesEnabled());
}
