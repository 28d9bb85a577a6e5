/*
 * Builds the Wiegand page's widgets itself from the WiegandLogic's field and action tables, one
 * widget per field key and one button per action. Typed stores each edit in the logic, Left lets
 * the logic rework a field when focus leaves, and Show writes the logic's text back, with showing_
 * keeping those writes from echoing into Typed. After an action, a reader update, a reset or a
 * settings load, the fields are shown again and enabling is reapplied.
 */
#include "pages/wiegand/CViewWiegand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/common/MifareLogin.h"
#include "readerlib/AsciiCase.h"
#include "session/TextValue.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"
#include "ui/QtText.h"
#include "ui/WaitCursor.h"

namespace {

using W = tw::WiegandLogic;

// Characters outside Latin-1 come out as question marks, as QString::toLatin1 does.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }
QString Utf8(std::string_view text) { return tw::FromUtf8View(text); }

// The login Sector and Type take any character but force it to upper case, keeping the caret.
void ForceUpperCase(QLineEdit* edit) {
  // textEdited fires only for user edits, so the setText here does not re-enter; the re-emit hands
  // the upper-case text to the edit's other receivers.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText moves the caret to the end, so its position is saved and put back.
    const int caret = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(caret);
    emit edit->textEdited(upper);
  });
}

}  // namespace

CViewWiegand::CViewWiegand(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kWiegand, parent), logic_(context) {
  fields_.reserve(logic_.Fields().size());
  for (const tw::FieldSpec& spec : logic_.Fields()) MakeField(spec);
  for (const tw::ActionSpec& spec : logic_.Actions()) {
    auto* button = new QPushButton(Utf8(spec.caption), this);
    button->setObjectName(QStringLiteral("action-") + Utf8(spec.name));
    button->setToolTip(Utf8(spec.toolTip));
    button->setAutoDefault(false);
    // Each button is at least as wide as the text "Decrement" plus 28 pixels, so short captions
    // still get a common minimum width.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Decrement")) + 28);
    const std::string_view name = spec.name;
    connect(button, &QPushButton::clicked, this, [this, name] { RunAction(name); });
    buttons_.push_back(button);
  }

  auto* login = new QGroupBox(Utf8(tw::kLoginGroup), this);
  login->setObjectName(QStringLiteral("groupMifareLogin"));
  auto* loginGrid = new QGridLayout(login);
  AddField(loginGrid, 0, 0, W::kLoginSectorKey);
  AddField(loginGrid, 1, 0, W::kLoginKeyTypeKey);
  AddField(loginGrid, 2, 0, W::kLoginKeyKey);
  auto* loginButtons = new QHBoxLayout;
  loginButtons->addStretch(1);
  loginButtons->addWidget(Button("login"));
  // A stretch in front of the login button pushes it to the right edge of the label and field
  // columns.
  loginGrid->addLayout(loginButtons, 3, 0, 1, 2);
  loginGrid->setRowStretch(4, 1);

  // The card group: operation and version with the buttons, then the two records side by
  // side, each under its check box.
  auto* card = new QGroupBox(QStringLiteral("Wiegand Administration Card"), this);
  card->setObjectName(QStringLiteral("groupWiegandAdministrationCard"));
  auto* cardGrid = new QGridLayout(card);
  AddField(cardGrid, 0, 0, W::kOperationKey);
  AddField(cardGrid, 1, 0, W::kVersionKey);
  cardGrid->addWidget(Button("read"), 0, 3, Qt::AlignRight);
  cardGrid->addWidget(Button("write"), 1, 3, Qt::AlignRight);
  // Each record's check box spans both of its columns on row 2; the user record's eight fields
  // follow in rows 3 to 10 of columns 0 and 1.
  cardGrid->addWidget(Field(W::kUserActiveKey).Widget(), 2, 0, 1, 2);
  int row = 3;
  for (std::string_view key : {W::kUserKeyKey, W::kUserKeyTypeKey, W::kUserSectorKey, W::kUserBlockKey,
                               W::kUserBitsKey, W::kUserStartKey, W::kBeepKey, W::kModeKey}) {
    AddField(cardGrid, row++, 0, key);
  }
  // The administration record uses columns 2 and 3 for its check box and its three fields, rows 3
  // to 5.
  cardGrid->addWidget(Field(W::kAdminActiveKey).Widget(), 2, 2, 1, 2);
  row = 3;
  for (std::string_view key : {W::kAdminKeyKey, W::kAdminKeyTypeKey, W::kAdminSectorKey}) {
    AddField(cardGrid, row++, 2, key);
  }
  cardGrid->setColumnMinimumWidth(2, 110);
  cardGrid->setColumnStretch(3, 1);
  // Row 11, just below the last user field, takes any spare height so the rows above stay together
  // at the top.
  cardGrid->setRowStretch(11, 1);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  left->addWidget(login);
  left->addStretch(1);
  layout->addLayout(left);
  layout->addWidget(card, 1);

  QWidget* previous = nullptr;
  for (std::string_view name :
       {W::kLoginSectorKey, W::kLoginKeyTypeKey, W::kLoginKeyKey, std::string_view("login"), W::kOperationKey,
        W::kVersionKey, std::string_view("read"), std::string_view("write"), W::kUserActiveKey, W::kUserKeyKey,
        W::kUserKeyTypeKey, W::kUserSectorKey, W::kUserBlockKey, W::kUserBitsKey, W::kUserStartKey,
        W::kBeepKey, W::kModeKey, W::kAdminActiveKey, W::kAdminKeyKey, W::kAdminKeyTypeKey,
        W::kAdminSectorKey}) {
    // A name with a field spec gets the field's widget; every other name is taken as an action and
    // gets its button.
    QWidget* widget = logic_.FindField(name) != nullptr ? Field(name).Widget() : Button(name);
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }

  ShowFields();
  ApplyEnabling();
}

CViewWiegand::~CViewWiegand() = default;

// MakeField sets exactly one of the four widget pointers, so the first non-null one is the field's
// widget; the check box is the fallback.
QWidget* CViewWiegand::BoundField::Widget() const {
  if (edit != nullptr) return edit;
  if (combo != nullptr) return combo;
  if (list != nullptr) return list;
  return check;
}

// The widget is chosen in order: check box, index list, upper-case sector edit, editable
// upper-case key-type combo, hex combo for kHexList, and a hex line edit for anything else.
void CViewWiegand::MakeField(const tw::FieldSpec& spec) {
  BoundField field;
  field.spec = &spec;
  const int maxLength = static_cast<int>(spec.maxLength);
  if (spec.kind == tw::FieldKind::kCheck) {
    field.check = new QCheckBox(Utf8(spec.caption), this);
  } else if (W::IsList(spec.key)) {
    field.list = new QComboBox(this);
    // An index list stores the selected position in decimal, not the item text.
    for (std::string_view item : W::ListItems(spec.key)) field.list->addItem(Utf8(item));
  } else if (spec.key == W::kLoginSectorKey) {
    field.edit = new QLineEdit(this);
    field.edit->setMaxLength(maxLength);
    field.edit->setFixedWidth(field.edit->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 16);
    ForceUpperCase(field.edit);
  } else if (spec.key == W::kLoginKeyTypeKey) {
    field.combo = new QComboBox(this);
    field.combo->setEditable(true);
    field.combo->lineEdit()->setMaxLength(maxLength);
    ForceUpperCase(field.combo->lineEdit());
  } else if (spec.kind == tw::FieldKind::kHexList) {
    auto* combo = new HexComboBox(maxLength, 0, this);
    combo->SetExtendedUi(true);
    combo->SetVerbatimTexts({Utf8(tw::kCarriageReturnKey)});
    field.combo = combo;
  } else {
    auto* edit = new HexLineEdit(maxLength, 0, this);
    edit->FitWidthTo(maxLength);
    field.edit = edit;
  }
  if (field.combo != nullptr) {
    for (std::string_view item : tw::ItemsOf(spec)) field.combo->addItem(Utf8(item));
    field.combo->setInsertPolicy(QComboBox::NoInsert);
  }
  QString name = QStringLiteral("field") + Utf8(spec.key);
  field.Widget()->setObjectName(name);
  // Only non-check fields get a label; it is the widget's buddy, so the & in its caption focuses
  // that widget.
  if (field.check == nullptr) {
    field.label = new QLabel(Utf8(spec.caption), this);
    field.label->setObjectName(name + QStringLiteral("Label"));
    field.label->setBuddy(field.Widget());
  }
  fields_.push_back(field);

  // The vector is reserved for every field: the element stays where it is.
  const std::size_t index = fields_.size() - 1;
  // The lambdas capture the index, not the element, and look it up in fields_ on every call.
  const auto typed = [this, index](const QString& text) { Typed(fields_[index], text); };
  const auto left = [this, index] { Left(fields_[index]); };
  // Hex edits and hex combos report leaving through their own focusLeft signal, plain edits and
  // the key-type combo through editingFinished; lists and check boxes have no leave step.
  if (auto* hex = qobject_cast<HexLineEdit*>(field.edit)) {
    connect(hex, &QLineEdit::textEdited, this, typed);
    connect(hex, &HexLineEdit::focusLeft, this, left);
  } else if (field.edit != nullptr) {
    connect(field.edit, &QLineEdit::textEdited, this, typed);
    connect(field.edit, &QLineEdit::editingFinished, this, left);
  } else if (auto* hex = qobject_cast<HexComboBox*>(field.combo)) {
    connect(hex, &QComboBox::currentTextChanged, this, typed);
    connect(hex, &HexComboBox::focusLeft, this, left);
  } else if (field.combo != nullptr) {
    connect(field.combo, &QComboBox::currentTextChanged, this, typed);
    connect(field.combo->lineEdit(), &QLineEdit::editingFinished, this, left);
  } else if (field.list != nullptr) {
    connect(field.list, &QComboBox::currentIndexChanged, this,
            [this, index](int selected) { Typed(fields_[index], QString::number(selected)); });
  } else {
    // A check box reports its state as "1" or "0", the same texts Show reads back.
    connect(field.check, &QCheckBox::toggled, this, [this, index](bool checked) {
      Typed(fields_[index], checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
  }
}

// Keys compare case-insensitively; a key with no field returns the first field, so fields_ must
// not be empty.
const CViewWiegand::BoundField& CViewWiegand::Field(std::string_view key) const {
  for (const BoundField& field : fields_) {
    if (tw::EqualsIgnoreCase(field.spec->key, key)) return field;
  }
  return fields_.front();
}

QPushButton* CViewWiegand::Button(std::string_view action) const {
  for (QPushButton* button : buttons_) {
    // Object names are compared exactly, prefix included; an unknown action gives nullptr.
    if (button->objectName() == QStringLiteral("action-") + Utf8(action)) return button;
  }
  return nullptr;
}

void CViewWiegand::AddField(QGridLayout* grid, int row, int column, std::string_view key) const {
  const BoundField& field = Field(key);
  grid->addWidget(field.label, row, column);
  grid->addWidget(field.Widget(), row, column + 1, Qt::AlignLeft);
}

void CViewWiegand::Typed(const BoundField& field, const QString& text) {
  // While Show fills widgets, their change signals arrive here and are dropped, so the logic's
  // text is not overwritten by its own display.
  if (showing_) return;
  logic_.SetField(field.spec->key, ToLatin1(text));
  // Choosing a Version enables or disables the Mode list.
  if (field.spec->key == W::kVersionKey) ApplyEnabling();
}

void CViewWiegand::Left(const BoundField& field) {
  // When LeaveField returns true, the field is shown again from the logic's text.
  if (logic_.LeaveField(field.spec->key)) Show(field);
}

void CViewWiegand::Show(const BoundField& field) {
  const std::string& text = logic_.Field(field.spec->key);
  const QString shown = tw::FromLatin1View(text);
  showing_ = true;
  QString now = shown;
  if (field.list != nullptr) {
    // A text that is no index of the list shows (and is) the list's default.
    int index = tw::DecimalValue(text);
    // For a list of three items, a stored "5" or "-1" falls back to the default index.
    if (index < 0 || index >= field.list->count()) index = tw::DecimalValue(field.spec->defaultText);
    field.list->setCurrentIndex(index);
    now = QString::number(index);
  } else if (field.edit != nullptr) {
    if (field.edit->text() != shown) field.edit->setText(shown);
    now = field.edit->text();
  } else if (field.combo != nullptr) {
    if (field.combo->currentText() != shown) field.combo->setEditText(shown);
    now = field.combo->currentText();
  } else {
    // Any text other than "1" clears the check box.
    field.check->setChecked(text == "1");
  }
  showing_ = false;
  // A text from a settings file may hold what the field does not take: the field shows it
  // filtered, and the page sends what it shows.
  if (field.check == nullptr && now != shown) logic_.SetField(field.spec->key, ToLatin1(now));
}

void CViewWiegand::ShowFields() {
  for (const BoundField& field : fields_) Show(field);
}

void CViewWiegand::RunAction(std::string_view action) {
  // A click that arrives while an exchange waits for the reader does not start another one.
  if (running_) return;
  running_ = true;
  {
    // The wait cursor lasts only for the logic's Run; the page itself is passed as the object that
    // answers questions.
    const WaitCursor wait;
    logic_.Run(action, *this);
  }
  running_ = false;
  // Read fills the fields and may change the Version.
  ShowFields();
  ApplyEnabling();
}

// Every question is answered no, so an action that asks before sending is declined on this page.
bool CViewWiegand::AskYesNo(std::string_view) { return false; }

void CViewWiegand::ApplyEnabling() {
  for (QPushButton* button : buttons_) {
    // mid(7) drops the seven-character "action-" prefix: "action-read" becomes "read".
    button->setEnabled(logic_.IsEnabled(ToLatin1(button->objectName().mid(7))));
  }
  for (const BoundField& field : fields_) field.Widget()->setEnabled(logic_.FieldEnabled(field.spec->key));
}

void CViewWiegand::UpdateForReader() {
  logic_.UpdateForReader();
  ApplyEnabling();
}

void CViewWiegand::SetDefaults() {
  // Defaults go into the logic first, then every widget is refilled from it before enabling.
  logic_.SetDefaults();
  ShowFields();
  ApplyEnabling();
}

// Loads the section into the owning page's logic, then shows and re-enables its fields; Show may
// store back texts that the widgets filter.
void CViewWiegand::SettingsForwarder::LoadSection(const tw::SettingsSection& section) {
  page_.logic_.LoadSection(section);
  page_.ShowFields();
  page_.ApplyEnabling();
}
