/*
 * Lays out the standard-operations page on top of CViewCardPage, which receives the
 * OperationsLogic and supplies the group boxes, field widgets and button rows by key. Sector login
 * and block operations fill the left column, and register operations and the user port fill the
 * right one. A final call sets the keyboard order across all fields and buttons.
 */
#include "pages/operations/CViewOperations.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "pages/common/MifareLogin.h"
#include "pages/operations/OperationsLogic.h"

namespace {
using Fields = tw::OperationsLogic;
}  // namespace

// The logic object is handed to the base class, which owns it through the unique_ptr; the field
// keys and action names used below come from that logic's tables.
CViewOperations::CViewOperations(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::OperationsLogic>(context), parent) {
  QGroupBox* login = Group(tw::kLoginGroup);
  auto* loginGrid = new QGridLayout(login);
  AddField(loginGrid, 0, tw::kSectorKey);
  AddField(loginGrid, 1, tw::kKeyTypeKey);
  AddField(loginGrid, 2, tw::kLoginKeyKey);
  loginGrid->addLayout(ButtonRow({"login"}), 3, 0, 1, 3);
  // Stretching the empty third column keeps the fields at their own width and pushes spare room to
  // the right; each group on this page does the same.
  loginGrid->setColumnStretch(2, 1);

  QGroupBox* block = Group("Block Operations");
  auto* blockGrid = new QGridLayout(block);
  AddField(blockGrid, 0, Fields::kBlockKey);
  // The data field has no limit: it takes the room the group has.
  blockGrid->addWidget(FieldLabel(Fields::kBlockDataKey), 1, 0);
  blockGrid->addWidget(FieldWidget(Fields::kBlockDataKey), 1, 1, 1, 2);
  blockGrid->addLayout(ButtonRow({"block-read", "block-write", "block-lock"}), 2, 0, 1, 3);
  blockGrid->setColumnStretch(2, 1);

  QGroupBox* registers = Group("Register Operations");
  auto* registerGrid = new QGridLayout(registers);
  AddField(registerGrid, 0, Fields::kRegisterKey);
  AddField(registerGrid, 1, Fields::kRegisterDataKey);
  registerGrid->addLayout(ButtonRow({"register-read", "register-write"}), 2, 0, 1, 3);
  registerGrid->setColumnStretch(2, 1);

  QGroupBox* userPort = Group("User Port");
  auto* userPortGrid = new QGridLayout(userPort);
  AddField(userPortGrid, 0, Fields::kUserPortKey);
  // The user-port buttons sit in column 2 on the same row as the field they use, not on a row of
  // their own.
  userPortGrid->addLayout(ButtonRow({"userport-read", "userport-write"}), 0, 2);
  AddField(userPortGrid, 1, Fields::kUserPortValueKey);
  userPortGrid->addLayout(ButtonRow({"userport-send"}), 1, 2);
  userPortGrid->setColumnStretch(2, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(login);
  left->addWidget(block);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(registers);
  right->addWidget(userPort);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);

  SetTabOrder({tw::kSectorKey, tw::kKeyTypeKey, tw::kLoginKeyKey, "login", Fields::kBlockKey,
               Fields::kBlockDataKey, "block-read", "block-write", "block-lock", Fields::kRegisterKey,
               Fields::kRegisterDataKey, "register-read", "register-write", Fields::kUserPortKey,
               "userport-read", "userport-write", Fields::kUserPortValueKey, "userport-send"});
}
