#include "app/gui/SimulatorMenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"

namespace {

// The action's data: the card type's name, empty for "No Card".
constexpr const char* kNoCard = "";

}  // namespace

SimulatorMenu::SimulatorMenu(tw::sim::PtySimulator& simulator, QMenuBar* bar, QObject* parent)
    : QObject(parent), simulator_(simulator) {
  menu_ = bar->addMenu(QStringLiteral("&Simulator"));
  group_ = new QActionGroup(menu_);
  group_->setExclusive(true);
  for (const auto& type : tw::sim::cardTypes()) {
    const QString name = QString::fromUtf8(type.name.data(), static_cast<qsizetype>(type.name.size()));
    QAction* action = menu_->addAction(QString::fromUtf8(type.title.data(), static_cast<qsizetype>(type.title.size())));
    action->setStatusTip(QStringLiteral("Put a %1 card (UID %2) in the simulated reader's field")
                             .arg(action->text(), QString::fromStdString(tw::sim::cardUidText(type.make(type.defaultUid)))));
    action->setData(name);
    action->setCheckable(true);
    group_->addAction(action);
  }
  menu_->addSeparator();
  QAction* none = menu_->addAction(QStringLiteral("&No Card"));
  none->setStatusTip(QStringLiteral("Take the card out of the simulated reader's field"));
  none->setData(QString::fromLatin1(kNoCard));
  none->setCheckable(true);
  group_->addAction(none);
  connect(group_, &QActionGroup::triggered, this, [this](QAction* action) { PutCard(action->data().toString()); });
  ShowCurrentCard();
}

void SimulatorMenu::PutCard(const QString& typeName) {
  const auto spec = tw::sim::parseCardSpec(typeName.isEmpty() ? "none" : typeName.toStdString());
  for (std::size_t i = 0; i < simulator_.readerCount(); ++i) {
    if (spec.card) {
      simulator_.reader(i).placeCard(*spec.card);
    } else {
      simulator_.reader(i).removeCard();
    }
  }
  ShowCurrentCard();
}

void SimulatorMenu::ShowCurrentCard() {
  const auto card = simulator_.readerCount() > 0 ? simulator_.reader(0).card() : std::nullopt;
  const QString current = card ? QString::fromStdString(card->type) : QString::fromLatin1(kNoCard);
  for (QAction* action : group_->actions()) action->setChecked(action->data().toString() == current);
}
