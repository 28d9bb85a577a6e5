/*
 * Builds the my-d page's widgets around MyDLogic: a UID row with the addressed-mode check box, the
 * Authenticate group, and the Custom Command group. In the Custom Command group, a drop-down list
 * takes the place of the Command field's hidden line edit. The command index travels both ways
 * through that edit. Picking an item writes the index to the logic and to the edit. A change of
 * the edit's text, made by the logic, moves the list through ShowCommand. The data hint and the
 * UID's enabling are taken again from the logic whenever the check boxes they depend on are
 * toggled.
 */
#include "pages/myd/CViewMyDS.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "pages/myd/MyDLogic.h"
#include "ui/QtText.h"

namespace {
using Fields = tw::MyDLogic;
}  // namespace

CViewMyDS::CViewMyDS(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::MyDLogic>(context), parent) {
  // The command is a drop-down list of items. The logic keeps its index as the text of the
  // Command field, whose own edit stays hidden and carries the index to and from the list.
  auto* commandIndex = qobject_cast<QLineEdit*>(FieldWidget(Fields::kCommandKey));
  commandIndex->hide();
  commandList_ = new QComboBox(this);
  commandList_->setObjectName(QStringLiteral("fieldCommandList"));
  // Items are added in the order of Commands(), so a list index equals the index CommandIndex
  // reads back.
  for (const Fields::Command& command : Fields::Commands()) commandList_->addItem(tw::FromUtf8View(command.item));
  FieldLabel(Fields::kCommandKey)->setBuddy(commandList_);
  FieldWidget(Fields::kUidKey)->setToolTip(tw::FromUtf8View(Fields::kUidToolTip));
  FieldWidget(Fields::kAddressedKey)->setToolTip(tw::FromUtf8View(Fields::kAddressedToolTip));
  FieldWidget(Fields::kMacKey)->setToolTip(tw::FromUtf8View(Fields::kMacToolTip));
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("dataHint"));

  // activated fires only on a user's choice, not on setCurrentIndex, so ShowCommand moving the
  // list cannot loop back here. The setText below still triggers ShowCommand once, with the same
  // index.
  connect(commandList_, &QComboBox::activated, this, [this, commandIndex](int index) {
    Logic().SetField(Fields::kCommandKey, std::to_string(index));
    commandIndex->setText(QString::number(index));
    ShowHint();
  });
  // Loading, Set to Default and the actions show the logic's texts in the fields.
  connect(commandIndex, &QLineEdit::textChanged, this, [this] { ShowCommand(); });
  // Toggling MAC changes which of the command's two hints DataHint returns.
  connect(qobject_cast<QCheckBox*>(FieldWidget(Fields::kMacKey)), &QCheckBox::toggled, this,
          [this] { ShowHint(); });
  // Toggling addressed mode changes whether the UID field is enabled.
  connect(qobject_cast<QCheckBox*>(FieldWidget(Fields::kAddressedKey)), &QCheckBox::toggled, this,
          [this] { ShowUidEnabling(); });

  auto* top = new QGridLayout;
  AddField(top, 0, Fields::kUidKey);
  top->addWidget(FieldWidget(Fields::kAddressedKey), 0, 2);
  top->setColumnStretch(3, 1);

  QGroupBox* authenticate = Group("Authenticate");
  auto* authGrid = new QGridLayout(authenticate);
  AddField(authGrid, 0, Fields::kAuthDataKey);
  authGrid->addWidget(Button(Fields::kAuthenticate), 0, 2);
  authGrid->addWidget(new QLabel(tw::FromUtf8View(Fields::kAuthDataLabel), authenticate), 1, 0, 1, 4);
  authGrid->setColumnStretch(3, 1);

  QGroupBox* custom = Group("Custom Command");
  auto* customGrid = new QGridLayout(custom);
  customGrid->addWidget(FieldLabel(Fields::kCommandKey), 0, 0);
  customGrid->addWidget(commandList_, 0, 1, Qt::AlignLeft);
  AddField(customGrid, 1, Fields::kBlockKey);
  customGrid->addWidget(FieldWidget(Fields::kMacKey), 1, 2);
  AddField(customGrid, 2, Fields::kDataKey);
  customGrid->addWidget(Button(Fields::kSend), 2, 2);
  customGrid->addWidget(hint_, 3, 1, 1, 3);
  customGrid->setColumnStretch(3, 1);

  auto* column = new QVBoxLayout;
  column->addLayout(top);
  column->addWidget(authenticate);
  column->addWidget(custom);
  column->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(column, 2);
  layout->addStretch(1);

  SetTabOrder({Fields::kUidKey, Fields::kAddressedKey, Fields::kAuthDataKey, Fields::kAuthenticate});
  // The drop-down list is not a field widget, so it is linked in by hand between the Authenticate
  // button and the Block field.
  setTabOrder(Button(Fields::kAuthenticate), commandList_);
  SetTabOrder({Fields::kBlockKey, Fields::kMacKey, Fields::kDataKey, Fields::kSend});
  setTabOrder(commandList_, FieldWidget(Fields::kBlockKey));

  // Brings the list, the hint and the UID field in line with the logic's loaded texts before the
  // page is shown.
  ShowCommand();
  ShowUidEnabling();
}

void CViewMyDS::ShowCommand() {
  const auto& logic = static_cast<const Fields&>(Logic());
  const auto index = logic.CommandIndex();
  // -1 shows no item when the Command text names none, for example "7" or "12".
  commandList_->setCurrentIndex(index ? static_cast<int>(*index) : -1);
  ShowHint();
}

void CViewMyDS::ShowHint() {
  hint_->setText(tw::FromUtf8View(static_cast<const Fields&>(Logic()).DataHint()));
}

void CViewMyDS::ShowUidEnabling() {
  // FieldEnabled is true for every field except UID, which follows the addressed-mode check box.
  FieldWidget(Fields::kUidKey)->setEnabled(Logic().FieldEnabled(Fields::kUidKey));
}
