#include "pages/isocommands/CViewIsoCommands.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "pages/isocommands/IsoCommandsLogic.h"

CViewIsoCommands::CViewIsoCommands(tw::PageContext& context, QWidget* parent)
    : CViewCardPage(context, std::make_unique<tw::IsoCommandsLogic>(context), parent) {
  // One group per card family, in the order of the logic's actions, buttons left to right.
  auto* layout = new QVBoxLayout(this);
  QHBoxLayout* row = nullptr;
  std::string_view group;
  for (const tw::ActionSpec& action : Logic().Actions()) {
    if (row == nullptr || action.group != group) {
      group = action.group;
      QGroupBox* box = Group(group);
      row = new QHBoxLayout(box);
      layout->addWidget(box);
    }
    row->addWidget(Button(action.name));
  }
  // Buttons keep their width; the rest of each row stays empty.
  for (QGroupBox* box : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
    static_cast<QHBoxLayout*>(box->layout())->addStretch(1);
  }
  layout->addStretch(1);
}
