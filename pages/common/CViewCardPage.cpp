#include "pages/common/CViewCardPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>

#include "pages/common/MifareLogin.h"
#include "readerlib/AsciiCase.h"
#include "ui/HexComboBox.h"
#include "ui/HexLineEdit.h"
#include "ui/QtText.h"
#include "ui/WaitCursor.h"

namespace {

// Field texts are single bytes, as the settings file holds them.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

QString Utf8(std::string_view text) { return tw::FromUtf8View(text); }

// Questions carry the program's name as their title, as the shell's own questions do.
const QString kQuestionTitle = QStringLiteral("Tagwright");

}  // namespace

CViewCardPage::CViewCardPage(tw::PageContext& context, std::unique_ptr<tw::CardPageLogic> logic,
                             QWidget* parent)
    : CViewPage(context, logic->Id(), parent), logic_(std::move(logic)) {
  fields_.reserve(logic_->Fields().size());
  for (const tw::FieldSpec& spec : logic_->Fields()) MakeField(spec);
  actions_.reserve(logic_->Actions().size());
  for (const tw::ActionSpec& spec : logic_->Actions()) MakeButton(spec);
  ShowFields();
  ApplyEnabling();
}

CViewCardPage::~CViewCardPage() = default;

QWidget* CViewCardPage::BoundField::Widget() const {
  if (edit != nullptr) return edit;
  if (combo != nullptr) return combo;
  return check;
}

void CViewCardPage::MakeField(const tw::FieldSpec& spec) {
  BoundField field;
  field.spec = &spec;
  const QString name = QStringLiteral("field") + Utf8(spec.key);
  const int maxLength = static_cast<int>(spec.maxLength);
  switch (spec.kind) {
    case tw::FieldKind::kHexEdit:
      field.edit = new HexLineEdit(maxLength, 0, this);
      if (maxLength > 0) field.edit->FitWidthTo(maxLength);
      break;
    case tw::FieldKind::kHexList:
      field.combo = new HexComboBox(maxLength, 0, this);
      field.combo->SetExtendedUi(true);
      for (std::string_view item : tw::ItemsOf(spec)) field.combo->addItem(Utf8(item));
      // Wide enough for the longest text the field takes, not for its longest list item.
      field.combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      field.combo->setMinimumContentsLength(maxLength + 1);
      if (tw::EqualsIgnoreCase(spec.key, tw::kLoginKeyKey)) {
        field.combo->SetVerbatimTexts({Utf8(tw::kCarriageReturnKey)});
      }
      break;
    case tw::FieldKind::kCheck:
      field.check = new QCheckBox(Utf8(spec.caption), this);
      break;
  }
  field.Widget()->setObjectName(name);
  if (field.check == nullptr) {
    field.label = new QLabel(Utf8(spec.caption), this);
    field.label->setObjectName(name + QStringLiteral("Label"));
    field.label->setBuddy(field.Widget());
  }
  fields_.push_back(field);

  // The vector is reserved for every field: the element stays where it is.
  const std::size_t index = fields_.size() - 1;
  if (field.edit != nullptr) {
    connect(field.edit, &QLineEdit::textEdited, this,
            [this, index](const QString& text) { Typed(fields_[index], text); });
    connect(field.edit, &HexLineEdit::focusLeft, this, [this, index] { Left(fields_[index]); });
  } else if (field.combo != nullptr) {
    // Typing, a choice from the list and stepping through it with the arrow keys all change
    // the current text.
    connect(field.combo, &QComboBox::currentTextChanged, this,
            [this, index](const QString& text) { Typed(fields_[index], text); });
    connect(field.combo, &HexComboBox::focusLeft, this, [this, index] { Left(fields_[index]); });
  } else {
    connect(field.check, &QCheckBox::toggled, this, [this, index](bool checked) {
      Typed(fields_[index], checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
  }
}

void CViewCardPage::MakeButton(const tw::ActionSpec& spec) {
  auto* button = new QPushButton(Utf8(spec.caption), this);
  button->setObjectName(QStringLiteral("action-") + Utf8(spec.name));
  if (!spec.toolTip.empty()) button->setToolTip(Utf8(spec.toolTip));
  button->setAutoDefault(false);
  // Buttons of one width where their captions allow, so that rows line up.
  const int uniform = button->fontMetrics().horizontalAdvance(QStringLiteral("Decrement")) + 28;
  button->setMinimumWidth(uniform);
  connect(button, &QPushButton::clicked, this, [this, &spec] { RunAction(spec); });
  actions_.push_back({&spec, button});
}

const CViewCardPage::BoundField* CViewCardPage::Find(std::string_view key) const {
  for (const BoundField& field : fields_) {
    if (tw::EqualsIgnoreCase(field.spec->key, key)) return &field;
  }
  return nullptr;
}

QWidget* CViewCardPage::FieldWidget(std::string_view key) const {
  const BoundField* field = Find(key);
  return field != nullptr ? field->Widget() : nullptr;
}

QLabel* CViewCardPage::FieldLabel(std::string_view key) const {
  const BoundField* field = Find(key);
  return field != nullptr ? field->label : nullptr;
}

QPushButton* CViewCardPage::Button(std::string_view action) const {
  for (const BoundAction& bound : actions_) {
    if (tw::EqualsIgnoreCase(bound.spec->name, action)) return bound.button;
  }
  return nullptr;
}

QGroupBox* CViewCardPage::Group(std::string_view caption) {
  auto* group = new QGroupBox(Utf8(caption), this);
  QString name = Utf8(caption);
  name.remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
  group->setObjectName(QStringLiteral("group") + name);
  return group;
}

void CViewCardPage::AddField(QGridLayout* grid, int row, std::string_view key) const {
  const BoundField* field = Find(key);
  if (field == nullptr) return;
  if (field->label == nullptr) {
    grid->addWidget(field->Widget(), row, 0, 1, 2);
    return;
  }
  grid->addWidget(field->label, row, 0);
  // A field of fixed width keeps it when a wider field shares its column.
  const Qt::Alignment alignment = field->spec->maxLength > 0 ? Qt::AlignLeft : Qt::Alignment{};
  grid->addWidget(field->Widget(), row, 1, alignment);
}

QHBoxLayout* CViewCardPage::ButtonRow(std::initializer_list<std::string_view> actions) const {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (std::string_view action : actions) {
    if (QPushButton* button = Button(action)) row->addWidget(button);
  }
  return row;
}

void CViewCardPage::SetTabOrder(std::initializer_list<std::string_view> names) {
  QWidget* previous = nullptr;
  for (std::string_view name : names) {
    QWidget* widget = FieldWidget(name);
    if (widget == nullptr) widget = Button(name);
    if (widget == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void CViewCardPage::Typed(const BoundField& field, const QString& text) {
  if (showing_) return;
  logic_->SetField(field.spec->key, ToLatin1(text));
}

void CViewCardPage::Left(const BoundField& field) {
  if (logic_->LeaveField(field.spec->key)) Show(field);
}

void CViewCardPage::Show(const BoundField& field) {
  const std::string& text = logic_->Field(field.spec->key);
  const QString shown = tw::FromLatin1View(text);
  showing_ = true;
  QString now;
  if (field.edit != nullptr) {
    if (field.edit->text() != shown) field.edit->setText(shown);
    now = field.edit->text();
  } else if (field.combo != nullptr) {
    if (field.combo->currentText() != shown) field.combo->setEditText(shown);
    now = field.combo->currentText();
  } else {
    field.check->setChecked(text == "1");
    now = shown;
  }
  showing_ = false;
  // A text from a settings file may hold what the field does not take (other characters, more
  // than its width): the field shows it filtered, and the page sends what it shows.
  if (field.check == nullptr && now != shown) logic_->SetField(field.spec->key, ToLatin1(now));
}

void CViewCardPage::ShowFields() {
  for (const BoundField& field : fields_) Show(field);
}

void CViewCardPage::RunAction(const tw::ActionSpec& spec) {
  // A click that arrives while an exchange waits for the reader does not start another one.
  if (running_) return;
  running_ = true;
  {
    const WaitCursor wait;
    logic_->Run(spec.name, *this);
  }
  running_ = false;
  // An action may have normalised or filled in a field.
  ShowFields();
}

bool CViewCardPage::AskYesNo(std::string_view question) {
  const ArrowCursorWhileAsking arrow;
  const auto answer =
      QMessageBox::question(window(), kQuestionTitle, Utf8(question),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  return answer == QMessageBox::Yes;
}

void CViewCardPage::ApplyEnabling() {
  for (const BoundAction& bound : actions_) {
    bound.button->setEnabled(logic_->IsEnabled(bound.spec->name));
  }
  for (const BoundField& field : fields_) {
    field.Widget()->setEnabled(logic_->FieldEnabled(field.spec->key));
  }
}

void CViewCardPage::UpdateForReader() {
  logic_->UpdateForReader();
  ApplyEnabling();
}

void CViewCardPage::SetDefaults() {
  logic_->SetDefaults();
  ShowFields();
}

std::string_view CViewCardPage::SettingsForwarder::SectionName() const {
  return page_.Logic().SectionName();
}

void CViewCardPage::SettingsForwarder::StoreSection(tw::SettingsWriter& out) const {
  page_.Logic().StoreSection(out);
}

void CViewCardPage::SettingsForwarder::LoadSection(const tw::SettingsSection& section) {
  page_.Logic().LoadSection(section);
  page_.ShowFields();
}
