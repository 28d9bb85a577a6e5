/*
 * Builds the key-management page's widgets around a KeyManagementLogic. For each of the four list
 * fields it hides the field's own edit and puts a combo box in its place, then lays out the login,
 * key-type, key-data, change-type and access-rights groups and sets the tab order. Each combo box
 * stays in step with its hidden edit both ways: picking an item writes the index to the logic and
 * the edit, and any other change to the edit's text re-runs ShowKeyType. ShowKeyType pulls list
 * indexes, key-data limits, the user-data layout text and the enabled state of the half list from
 * the logic.
 */
#include "pages/keymanagement/CViewKeyManagement.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/keymanagement/KeyManagementLogic.h"
#include "ui/QtText.h"

namespace {
using Fields = tw::KeyManagementLogic;
}  // namespace

CViewKeyManagement::CViewKeyManagement(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::KeyManagementLogic>(context), parent) {
  // The lists must exist before the layout code below, because List returns null for any key that
  // MakeList has not yet stored in lists_.
  for (std::string_view key : {Fields::kLoginKeyTypeKey, Fields::kKeyTypeKey, Fields::kMydKeyTypeKey,
                               Fields::kNewKeyTypeKey}) {
    MakeList(key);
  }
  // layout_ is a plain label whose text ShowKeyType sets to the user-data layout of the selected
  // key type.
  layout_ = new QLabel(this);
  layout_->setObjectName(QStringLiteral("userDataLayout"));

  // Login: index and type of the login key, the key itself.
  QGroupBox* loginGroup = new QGroupBox(QStringLiteral("Login"), this);
  auto* loginGrid = new QGridLayout(loginGroup);
  loginGrid->addWidget(FieldLabel(Fields::kLoginKeyIndexKey), 0, 0);
  loginGrid->addWidget(FieldWidget(Fields::kLoginKeyIndexKey), 0, 1, Qt::AlignLeft);
  loginGrid->addWidget(FieldLabel(Fields::kLoginKeyTypeKey), 0, 2);
  loginGrid->addWidget(List(Fields::kLoginKeyTypeKey), 0, 3);
  loginGrid->addWidget(Button(Fields::kLogin), 0, 4);
  loginGrid->addWidget(Button(Fields::kLogout), 0, 5);
  AddField(loginGrid, 1, Fields::kLoginKeyKey);
  // The login key's edit spans columns 1 to 5, so it runs under the index, the type list and both
  // buttons of row 0.
  loginGrid->addWidget(FieldWidget(Fields::kLoginKeyKey), 1, 1, 1, 5);
  // Column 6 takes all spare width, so columns 0 to 5 keep their natural size.
  loginGrid->setColumnStretch(6, 1);

  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(FieldLabel(Fields::kKeyTypeKey));
  typeRow->addWidget(List(Fields::kKeyTypeKey));
  typeRow->addWidget(Button(Fields::kGetStatus));
  typeRow->addWidget(Button(Fields::kResetTable));
  typeRow->addStretch(1);

  QGroupBox* keyData = Group("Key Data");
  auto* keyGrid = new QGridLayout(keyData);
  AddField(keyGrid, 0, Fields::kKeyDataKey);
  keyGrid->addWidget(Button(Fields::kAddKey), 0, 3);
  AddField(keyGrid, 1, Fields::kUserDataKey);
  keyGrid->addWidget(Button(Fields::kDeleteKey), 1, 3);
  // The layout text sits in row 2 under the key and user-data edits and spans columns 1 to 3.
  keyGrid->addWidget(layout_, 2, 1, 1, 3);
  keyGrid->addWidget(FieldLabel(Fields::kMydKeyTypeKey), 3, 0);
  keyGrid->addWidget(List(Fields::kMydKeyTypeKey), 3, 1, Qt::AlignLeft);
  keyGrid->setColumnStretch(2, 1);

  QGroupBox* change = Group("Change Key Type");
  auto* changeGrid = new QGridLayout(change);
  AddField(changeGrid, 0, Fields::kChangeIndexKey);
  changeGrid->addWidget(FieldLabel(Fields::kNewKeyTypeKey), 0, 2);
  changeGrid->addWidget(List(Fields::kNewKeyTypeKey), 0, 3);
  changeGrid->addWidget(Button(Fields::kChangeType), 0, 4);
  changeGrid->setColumnStretch(5, 1);

  QGroupBox* access = Group("Access Rights");
  auto* accessGrid = new QGridLayout(access);
  AddField(accessGrid, 0, Fields::kAccessIndexKey);
  AddField(accessGrid, 1, Fields::kAccessDataKey);
  accessGrid->addWidget(Button(Fields::kAccessRead), 0, 2);
  accessGrid->addWidget(Button(Fields::kAccessWrite), 1, 2);
  accessGrid->setColumnStretch(3, 1);

  auto* lower = new QHBoxLayout;
  lower->addWidget(change);
  lower->addWidget(access);

  auto* column = new QVBoxLayout;
  column->addWidget(loginGroup);
  column->addLayout(typeRow);
  column->addWidget(keyData);
  column->addLayout(lower);
  column->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  // Stretch factors 3 and 1 give the group column three quarters of any extra width and leave the
  // rest empty.
  layout->addLayout(column, 3);
  layout->addStretch(1);

  // The dialog's tab order.
  const std::initializer_list<QWidget*> order{
      FieldWidget(Fields::kLoginKeyIndexKey), List(Fields::kLoginKeyTypeKey), Button(Fields::kLogin),
      Button(Fields::kLogout), FieldWidget(Fields::kLoginKeyKey), List(Fields::kKeyTypeKey),
      Button(Fields::kGetStatus), Button(Fields::kResetTable), Button(Fields::kAddKey),
      Button(Fields::kDeleteKey), FieldWidget(Fields::kKeyDataKey), FieldWidget(Fields::kUserDataKey),
      List(Fields::kMydKeyTypeKey), FieldWidget(Fields::kChangeIndexKey), List(Fields::kNewKeyTypeKey),
      Button(Fields::kChangeType), Button(Fields::kAccessRead), Button(Fields::kAccessWrite),
      FieldWidget(Fields::kAccessIndexKey), FieldWidget(Fields::kAccessDataKey)};
  // Tab order is chained pair by pair: each widget is placed after the one before it in the list,
  // and the first has no predecessor.
  QWidget* previous = nullptr;
  for (QWidget* widget : order) {
    if (previous != nullptr) setTabOrder(previous, widget);
    previous = widget;
  }
  // The first sync happens only after every list exists, because ShowKeyType walks lists_ and
  // calls List(kMydKeyTypeKey).
  ShowKeyType();
}

QComboBox* CViewKeyManagement::List(std::string_view key) const {
  const auto found = lists_.find(key);
  // Returns null for a key that is not one of the four lists, since only MakeList fills lists_.
  return found != lists_.end() ? found->second : nullptr;
}

QComboBox* CViewKeyManagement::MakeList(std::string_view key) {
  // The field's own widget is expected to be a QLineEdit. It stays hidden and carries the index
  // text that the logic loads and saves.
  auto* index = qobject_cast<QLineEdit*>(FieldWidget(key));
  index->hide();
  auto* list = new QComboBox(this);
  list->setObjectName(QStringLiteral("list-") + tw::FromUtf8View(key));
  for (std::string_view item : Fields::ListItems(key)) list->addItem(tw::FromUtf8View(item));
  // The label's mnemonic then moves focus to the visible combo box instead of the hidden edit.
  FieldLabel(key)->setBuddy(list);
  // The key is copied into a std::string because the lambda outlives the string_view argument.
  const std::string name(key);
  // QComboBox::activated fires only on a user's choice, not on setCurrentIndex. ShowKeyType's own
  // index changes therefore never come back through this handler.
  connect(list, &QComboBox::activated, this, [this, name, index](int chosen) {
    Logic().SetField(name, std::to_string(chosen));
    // Signals are blocked so that writing the index does not trigger the textChanged handler below
    // and run ShowKeyType a second time. The previous blocking state is restored afterwards.
    const bool showing = index->blockSignals(true);
    index->setText(QString::number(chosen));
    index->blockSignals(showing);
    // Choosing a key type changes the key data: show what the logic made of it.
    ShowFields();
    // This runs after ShowFields, so the new limits and layout text match the key data that
    // SetField has just padded or cut.
    ShowKeyType();
    MarkChanged();
  });
  // Loading, Set to Default and the actions show the logic's texts in the hidden edit.
  connect(index, &QLineEdit::textChanged, this, [this] { ShowKeyType(); });
  // lists_ uses std::less<>, so List and ShowKeyType can look it up with a string_view without
  // building a std::string.
  lists_.emplace(name, list);
  return list;
}

void CViewKeyManagement::ShowKeyType() {
  const auto& logic = static_cast<const Fields&>(Logic());
  // ListIndex yields 0 for any invalid text, so each combo box always gets an index inside its
  // item list.
  for (const auto& [key, list] : lists_) list->setCurrentIndex(static_cast<int>(logic.ListIndex(key)));
  for (std::string_view key : {Fields::kKeyDataKey, Fields::kUserDataKey}) {
    // The edit limits follow the selected key type. For example, KeyType index 2 allows 12 key
    // digits and 20 user-data digits.
    qobject_cast<QLineEdit*>(FieldWidget(key))->setMaxLength(static_cast<int>(logic.Limit(key)));
  }
  layout_->setText(tw::FromUtf8View(logic.UserDataLayout()));
  // The half list is enabled only when the key type's shape has halfEnabled set, which in kShapes
  // is the first type only.
  List(Fields::kMydKeyTypeKey)->setEnabled(logic.FieldEnabled(Fields::kMydKeyTypeKey));
}
