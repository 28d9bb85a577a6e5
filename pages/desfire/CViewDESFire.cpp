/*
 * Provides the Qt view of the DESFire page. It makes one widget per field spec and one button per
 * action spec of DesfireLogic, lays them out as a SAM row, four groups and a command block, and
 * keeps the widgets and the logic in step. Edits reach the logic through Typed. Leaving a field
 * lets the logic normalise it, and Show writes the result back. A button click goes through
 * RunAction to the logic, and ShowAll then refreshes every text, list, label, hint and button
 * state. The showing_ flag stops the signals that Show itself fires from coming back as edits.
 */
#include "pages/desfire/CViewDESFire.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "readerlib/AsciiCase.h"
#include "session/TextValue.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"
#include "ui/QtText.h"
#include "ui/WaitCursor.h"

namespace {

using D = tw::DesfireLogic;

std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }
QString Utf8(std::string_view text) { return tw::FromUtf8View(text); }

// ComSet and Access take any character but force it to upper case, keeping the caret.
void ForceUpperCase(QLineEdit* edit) {
  // Only user edits arrive here: textEdited is not emitted by setText, so the upper-case text is
  // announced again below.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText moves the caret to the end, so its position is saved and restored.
    const int caret = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(caret);
    // This nested emission reaches this lambda again, which returns at the equality check because
    // the text is already upper case.
    emit edit->textEdited(upper);
  });
}

QGroupBox* MakeGroup(QWidget* parent, std::string_view caption, const QString& name) {
  auto* group = new QGroupBox(Utf8(caption), parent);
  group->setObjectName(name);
  return group;
}

}  // namespace

// Without a link from a test, the logic talks to the page connection's serial reader.
CViewDESFire::CViewDESFire(tw::PageContext& context, QWidget* parent)
    : CViewDESFire(context, tw::MakeConnectionDesfireLink(context.Connection()), parent) {}

CViewDESFire::CViewDESFire(tw::PageContext& context, std::unique_ptr<tw::DesfireLink> link, QWidget* parent)
    : CViewPage(context, tw::PageId::kDesfire, parent),
      logic_(std::make_unique<tw::DesfireLogic>(context, std::move(link))) {
  // Build must run first, because ShowAll finds every widget and button through the vectors that
  // Build fills.
  Build();
  ShowAll();
}

// The QWidget base destructor deletes the child widgets only after the logic_ member has been
// destroyed. Any focus-leave signal fired during that deletion would otherwise reach Left and use
// the destroyed logic.
CViewDESFire::~CViewDESFire() {
  // Closing the window moves the focus out of a field after the logic has gone.
  for (const BoundField& field : fields_) QObject::disconnect(field.Widget(), nullptr, this, nullptr);
}

void CViewDESFire::Build() {
  // Reserving room for every spec keeps the elements in place while MakeField appends, as
  // MakeField relies on.
  fields_.reserve(logic_->Fields().size());
  for (const tw::FieldSpec& spec : logic_->Fields()) MakeField(spec);
  for (const tw::ActionSpec& spec : logic_->Actions()) {
    auto* button = new QPushButton(Utf8(spec.caption), this);
    button->setObjectName(QStringLiteral("action-") + Utf8(spec.name));
    button->setToolTip(Utf8(spec.toolTip));
    button->setAutoDefault(false);
    // The SAM mode buttons have one-character captions and get a narrow fixed width. Every other
    // button is at least wide enough for "Decrement" plus a margin, so those buttons line up.
    if (spec.caption.size() == 1) {
      button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 20);
    } else {
      button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Decrement")) + 28);
    }
    const std::string_view name = spec.name;
    connect(button, &QPushButton::clicked, this, [this, name] { RunAction(name); });
    buttons_.push_back(button);
  }

  // The SAM switch: SAM OFF, then the three modes.
  auto* sam = new QHBoxLayout;
  // Button finds a button by its object name "action-<name>", so every button has to exist before
  // the layout refers to it.
  sam->addWidget(Button(D::kSamOff));
  sam->addSpacing(12);
  auto* samLabel = new QLabel(QStringLiteral("SAM Mode:"), this);
  samLabel->setObjectName(QStringLiteral("samModeLabel"));
  sam->addWidget(samLabel);
  for (std::string_view mode : {D::kSam1, D::kSam2, D::kSam3}) sam->addWidget(Button(mode));
  sam->addStretch(1);

  auto* authenticate = MakeGroup(this, "Authenticate (needs a highspeed select before)",
                                 QStringLiteral("groupAuthenticate"));
  auto* authGrid = new QGridLayout(authenticate);
  // Field falls back to the first field when no key matches, so a key that matches nothing places
  // the wrong widget instead of failing.
  authGrid->addWidget(Field(D::kKeyNoKey).label, 0, 0);
  authGrid->addWidget(Field(D::kKeyNoKey).Widget(), 0, 1, Qt::AlignLeft);
  // The key label spans the whole row because ShowAll replaces its text with the logic's KeyLabel,
  // which changes with the SAM mode.
  authGrid->addWidget(Field(D::kKeyKey).label, 1, 0, 1, 3);
  authGrid->addWidget(Field(D::kKeyKey).Widget(), 2, 0, 1, 2, Qt::AlignLeft);
  authGrid->addWidget(Button(D::kLogin), 2, 2, Qt::AlignRight);
  authGrid->setColumnStretch(1, 1);

  auto* application = MakeGroup(this, "Select Application", QStringLiteral("groupSelectApplication"));
  auto* appGrid = new QGridLayout(application);
  appGrid->addWidget(Field(D::kAppIdKey).label, 0, 0);
  appGrid->addWidget(Field(D::kAppIdKey).Widget(), 0, 1, Qt::AlignLeft);
  appGrid->addWidget(Button(D::kGetAppIds), 0, 2, Qt::AlignRight);
  appGrid->addWidget(Button(D::kSelectApp), 1, 2, Qt::AlignRight);
  appGrid->setColumnStretch(1, 1);

  auto* files = MakeGroup(this, "File IDs", QStringLiteral("groupFileIDs"));
  auto* fileGrid = new QGridLayout(files);
  fileGrid->addWidget(Field(D::kFileIdKey).label, 0, 0);
  fileGrid->addWidget(Field(D::kFileIdKey).Widget(), 0, 1, Qt::AlignLeft);
  fileGrid->addWidget(Button(D::kGetFileIds), 0, 2, Qt::AlignRight);
  fileGrid->setColumnStretch(1, 1);

  auto* settings = MakeGroup(this, "Set File Settings (uses the File ID)", QStringLiteral("groupSetFileSettings"));
  auto* settingsGrid = new QGridLayout(settings);
  settingsGrid->addWidget(Field(D::kComSetKey).label, 0, 0);
  settingsGrid->addWidget(Field(D::kComSetKey).Widget(), 0, 1, Qt::AlignLeft);
  settingsGrid->addWidget(Field(D::kAccessKey).label, 1, 0);
  settingsGrid->addWidget(Field(D::kAccessKey).Widget(), 1, 1, Qt::AlignLeft);
  settingsGrid->addWidget(Button(D::kSetFileSettings), 1, 2, Qt::AlignRight);
  settingsGrid->setColumnStretch(1, 1);

  // A two-by-two grid: authentication and application on the left, file IDs and file settings on
  // the right.
  auto* groups = new QGridLayout;
  groups->addWidget(authenticate, 0, 0);
  groups->addWidget(application, 1, 0);
  groups->addWidget(files, 0, 1);
  groups->addWidget(settings, 1, 1);

  auto* command = new QGridLayout;
  command->addWidget(Field(D::kCommandKey).label, 0, 0);
  command->addWidget(Field(D::kCommandKey).Widget(), 0, 1, Qt::AlignLeft);
  command->addWidget(Field(D::kDataKey).label, 1, 0);
  command->addWidget(Field(D::kDataKey).Widget(), 1, 1, 1, 2);
  auto* dataLabel = new QLabel(QStringLiteral("Data:"), this);
  dataLabel->setObjectName(QStringLiteral("dataHintLabel"));
  // hint_ shows the logic's DataHint for the selected command. It is updated whenever the Command
  // list changes and on every ShowAll.
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("dataHint"));
  hint_->setWordWrap(true);
  command->addWidget(dataLabel, 2, 0, Qt::AlignTop);
  command->addWidget(hint_, 2, 1);
  command->addWidget(Button(D::kSend), 2, 2, Qt::AlignRight | Qt::AlignTop);
  command->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sam);
  layout->addLayout(groups);
  layout->addLayout(command);
  layout->addStretch(1);

  // Tab order runs through the SAM row, each group's fields then its buttons, and the command
  // block. setTabOrder is chained between neighbours.
  QWidget* previous = nullptr;
  for (std::string_view name : {D::kSamOff, D::kSam1, D::kSam2, D::kSam3, D::kKeyNoKey, D::kKeyKey, D::kLogin,
                                D::kAppIdKey, D::kGetAppIds, D::kSelectApp, D::kFileIdKey, D::kGetFileIds,
                                D::kComSetKey, D::kAccessKey, D::kSetFileSettings, D::kCommandKey, D::kDataKey,
                                D::kSend}) {
    // FindField tells a field key from an action name. Any other name goes to Button, which
    // returns null when nothing matches.
    QWidget* widget = logic_->FindField(name) != nullptr ? Field(name).Widget() : Button(name);
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

QWidget* CViewDESFire::BoundField::Widget() const {
  // MakeField sets exactly one of the three pointers, so the first non-null one is the field's
  // widget.
  if (edit != nullptr) return edit;
  if (combo != nullptr) return combo;
  return list;
}

void CViewDESFire::MakeField(const tw::FieldSpec& spec) {
  BoundField field;
  field.spec = &spec;
  const int maxLength = static_cast<int>(spec.maxLength);
  // The Command spec is a kHexEdit, but it is shown as a plain list read by index. That is why the
  // key is tested before the kind.
  if (spec.key == D::kCommandKey) {
    field.list = new QComboBox(this);
    for (std::string_view item : D::CommandItems()) field.list->addItem(Utf8(item));
    field.list->setMaxVisibleItems(20);
  } else if (spec.key == D::kComSetKey || spec.key == D::kAccessKey) {
    field.edit = new QLineEdit(this);
    field.edit->setMaxLength(maxLength);
    // Width is enough for one more 'W' than the field allows, plus 12 pixels. Access, with 4
    // digits, is sized for "WWWWW".
    field.edit->setFixedWidth(field.edit->fontMetrics().horizontalAdvance(QString(maxLength + 1, 'W')) + 12);
    ForceUpperCase(field.edit);
  } else if (spec.kind == tw::FieldKind::kHexList) {
    auto* combo = new HexComboBox(maxLength, 0, this);
    combo->SetExtendedUi(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setMinimumContentsLength(maxLength + 1);
    field.combo = combo;
  } else {
    auto* edit = new HexLineEdit(maxLength, 0, this);
    // The data field takes the page's width; the others fit their digits.
    if (spec.key != D::kDataKey) edit->FitWidthTo(maxLength);
    field.edit = edit;
  }
  const QString name = QStringLiteral("field") + Utf8(spec.key);
  field.Widget()->setObjectName(name);
  field.label = new QLabel(Utf8(spec.caption), this);
  field.label->setObjectName(name + QStringLiteral("Label"));
  field.label->setBuddy(field.Widget());
  fields_.push_back(field);

  // The vector is reserved for every field: the element stays where it is.
  const std::size_t index = fields_.size() - 1;
  // The lambdas capture the index and read fields_[index] when they run, not a copy of the field.
  const auto typed = [this, index](const QString& text) { Typed(fields_[index], text); };
  const auto left = [this, index] { Left(fields_[index]); };
  // HexLineEdit is tested first because it is also a QLineEdit. It signals leaving through its own
  // focusLeft; the plain upper-case edits use editingFinished.
  if (auto* hex = qobject_cast<HexLineEdit*>(field.edit)) {
    connect(hex, &QLineEdit::textEdited, this, typed);
    connect(hex, &HexLineEdit::focusLeft, this, left);
  } else if (field.edit != nullptr) {
    connect(field.edit, &QLineEdit::textEdited, this, typed);
    connect(field.edit, &QLineEdit::editingFinished, this, left);
  } else if (auto* hex = qobject_cast<HexComboBox*>(field.combo)) {
    connect(hex, &QComboBox::currentTextChanged, this, typed);
    connect(hex, &HexComboBox::focusLeft, this, left);
  } else {
    // The Command list passes its selected index as decimal text. The logic's normalisation
    // accepts a one- or two-digit index.
    connect(field.list, &QComboBox::currentIndexChanged, this,
            [this, index](int selected) { Typed(fields_[index], QString::number(selected)); });
  }
}

// Keys are compared ignoring case; with no match the first field is returned.
const CViewDESFire::BoundField& CViewDESFire::Field(std::string_view key) const {
  for (const BoundField& field : fields_) {
    if (tw::EqualsIgnoreCase(field.spec->key, key)) return field;
  }
  return fields_.front();
}

QPushButton* CViewDESFire::Button(std::string_view action) const {
  for (QPushButton* button : buttons_) {
    if (button->objectName() == QStringLiteral("action-") + Utf8(action)) return button;
  }
  return nullptr;
}

void CViewDESFire::Typed(const BoundField& field, const QString& text) {
  // While Show or ShowList sets a widget from code, the resulting signals must not be written back
  // into the logic.
  if (showing_) return;
  logic_->SetField(field.spec->key, ToLatin1(text));
  // Only the Command list changes which hint applies.
  if (field.list != nullptr) hint_->setText(Utf8(logic_->DataHint()));
}

void CViewDESFire::Left(const BoundField& field) {
  // The widget is redrawn only when LeaveField reports true. Otherwise the typed text stays as it
  // is.
  if (logic_->LeaveField(field.spec->key)) Show(field);
}

void CViewDESFire::Show(const BoundField& field) {
  // text refers to the logic's storage and is copied into shown before any widget changes.
  const std::string& text = logic_->Field(field.spec->key);
  const QString shown = tw::FromLatin1View(text);
  showing_ = true;
  QString now = shown;
  if (field.list != nullptr) {
    // A text that names no item selects none.
    const auto index = logic_->CommandIndex();
    // An index of -1 clears the selection. Typed ignores the resulting signal because showing_ is
    // set.
    field.list->setCurrentIndex(index ? static_cast<int>(*index) : -1);
  } else if (field.edit != nullptr) {
    // Comparing first avoids resetting an unchanged text, which would move the caret.
    if (field.edit->text() != shown) field.edit->setText(shown);
    now = field.edit->text();
  } else {
    if (field.combo->currentText() != shown) field.combo->setEditText(shown);
    now = field.combo->currentText();
  }
  showing_ = false;
  // A text from a settings file may hold what the field does not take: the field shows it
  // filtered, and the page sends what it shows.
  if (field.list == nullptr && now != shown) logic_->SetField(field.spec->key, ToLatin1(now));
}

void CViewDESFire::ShowList(const BoundField& field) {
  showing_ = true;
  // Clearing and refilling emit currentTextChanged. With showing_ set, neither an empty text nor
  // the first item reaches the logic; Show then puts back the logic's own text.
  field.combo->clear();
  for (std::string_view item : logic_->Items(field.spec->key)) field.combo->addItem(Utf8(item));
  showing_ = false;
  Show(field);
}

void CViewDESFire::ShowAll() {
  for (const BoundField& field : fields_) {
    if (field.combo != nullptr) {
      // Combo fields get their items refreshed before their text, because the logic's lists change
      // with card answers.
      ShowList(field);
    } else {
      Show(field);
    }
  }
  Field(D::kKeyKey).label->setText(Utf8(logic_->KeyLabel()));
  hint_->setText(Utf8(logic_->DataHint()));
  // Enabling comes last, so the buttons follow the ready and SAM state that the last exchange
  // left.
  ApplyEnabling();
}

void CViewDESFire::RunAction(std::string_view action) {
  // A click that arrives while an exchange waits for the reader does not start another one.
  if (running_) return;
  running_ = true;
  {
    // The wait cursor is scoped so that it is released before ShowAll runs.
    const WaitCursor wait;
    logic_->Run(action, *this);
  }
  running_ = false;
  // The lists, the key label and the SAM buttons follow the answers.
  ShowAll();
}

// Every yes/no question the logic asks is answered no, without a dialog.
bool CViewDESFire::AskYesNo(std::string_view) { return false; }

void CViewDESFire::ApplyEnabling() {
  for (QPushButton* button : buttons_) {
    // mid(7) drops the seven characters of "action-" to recover the action name.
    button->setEnabled(logic_->IsEnabled(ToLatin1(button->objectName().mid(7))));
  }
}

void CViewDESFire::UpdateForReader() {
  {
    const WaitCursor wait;
    // The logic talks to the reader here, so the wait cursor covers the exchange.
    logic_->UpdateForReader();
  }
  ShowAll();
}

void CViewDESFire::SetDefaults() {
  logic_->SetDefaults();
  ShowAll();
}

void CViewDESFire::SettingsForwarder::LoadSection(const tw::SettingsSection& section) {
  // Loading changes the logic's texts directly, so the view is refreshed afterwards.
  page_.logic_->LoadSection(section);
  page_.ShowAll();
}
