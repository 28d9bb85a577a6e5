/*
 * Lays out the ticketing page on CViewCardPage: a sector login group on the left and a value-block
 * group on the right, sharing the width 2:3, with a keyboard order through every field and button.
 */
#include "pages/ticketing/CViewTicketing.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "pages/common/MifareLogin.h"
#include "pages/ticketing/TicketingLogic.h"

namespace {
using Fields = tw::TicketingLogic;
}  // namespace

CViewTicketing::CViewTicketing(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::TicketingLogic>(context), parent) {
  QGroupBox* login = Group(tw::kLoginGroup);
  auto* loginGrid = new QGridLayout(login);
  AddField(loginGrid, 0, tw::kSectorKey);
  AddField(loginGrid, 1, tw::kKeyTypeKey);
  AddField(loginGrid, 2, tw::kLoginKeyKey);
  // The login button row spans all three columns below the three login fields.
  loginGrid->addLayout(ButtonRow({"login"}), 3, 0, 1, 3);
  loginGrid->setColumnStretch(2, 1);

  // Each value field beside the buttons that use it; the buttons' right edges line up.
  QGroupBox* value = Group("Value Block");
  auto* valueGrid = new QGridLayout(value);
  AddField(valueGrid, 0, Fields::kBlockKey);
  AddField(valueGrid, 1, Fields::kValueKey);
  valueGrid->addLayout(ButtonRow({"read", "write"}), 1, 2);
  AddField(valueGrid, 2, Fields::kStepKey);
  valueGrid->addLayout(ButtonRow({"increment", "decrement"}), 2, 2);
  AddField(valueGrid, 3, Fields::kDestinationKey);
  valueGrid->addLayout(ButtonRow({"copy"}), 3, 2);
  valueGrid->setColumnMinimumWidth(2, 0);
  // Column 3 takes all spare width, so the button column stays at its natural width and extra room
  // gathers on the right of the buttons.
  valueGrid->setColumnStretch(3, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(login);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(value);
  right->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 2);
  layout->addLayout(right, 3);

  SetTabOrder({tw::kSectorKey, tw::kKeyTypeKey, tw::kLoginKeyKey, "login", Fields::kBlockKey,
               Fields::kValueKey, "read", "write", Fields::kStepKey, "increment", "decrement",
               Fields::kDestinationKey, "copy"});
}
