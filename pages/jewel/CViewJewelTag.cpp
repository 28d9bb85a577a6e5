/*
 * Builds the Jewel page's widgets: a "Tag" group with the UID field and its button, a "Memory"
 * group with the address and data fields over four buttons, both stacked on the left, then a tab
 * order in the same sequence.
 */
#include "pages/jewel/CViewJewelTag.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "pages/jewel/JewelLogic.h"

namespace {
using Fields = tw::JewelLogic;
}  // namespace

CViewJewelTag::CViewJewelTag(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::JewelLogic>(context), parent) {
  QGroupBox* tag = Group("Tag");
  auto* tagGrid = new QGridLayout(tag);
  AddField(tagGrid, 0, Fields::kUidKey);
  tagGrid->addLayout(ButtonRow({"get-uid"}), 0, 2);
  // Only column 2 stretches, so extra width goes to the button column.
  tagGrid->setColumnStretch(2, 1);

  QGroupBox* memory = Group("Memory");
  auto* memoryGrid = new QGridLayout(memory);
  AddField(memoryGrid, 0, Fields::kAddKey);
  AddField(memoryGrid, 1, Fields::kDataKey);
  // The buttons take row 2 across all three columns, under both fields.
  memoryGrid->addLayout(ButtonRow({"read", "read-all", "write-e", "write-ne"}), 2, 0, 1, 3);
  memoryGrid->setColumnStretch(2, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(tag);
  left->addWidget(memory);
  left->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  // The left column and the trailing stretch share equal factors, so the groups get half the page
  // width.
  layout->addLayout(left, 1);
  layout->addStretch(1);

  SetTabOrder({Fields::kUidKey, "get-uid", Fields::kAddKey, Fields::kDataKey, "read", "read-all",
               "write-e", "write-ne"});
}
