// The "Simulator" menu of tagwright --simulate: one checkable entry per card type of the
// simulator to put such a card in the field of every simulated reader, and "No Card" to take
// it out. The checked entry shows the card in the field.
#pragma once

#include <QObject>

class QMenu;
class QMenuBar;
class QActionGroup;

namespace tw::sim {
class PtySimulator;
}

class SimulatorMenu : public QObject {
  Q_OBJECT

 public:
  // Adds the menu at the end of `bar`.
  SimulatorMenu(tw::sim::PtySimulator& simulator, QMenuBar* bar, QObject* parent);

  QMenu* Menu() const { return menu_; }
  // Checks the entry of the card now in the first reader's field.
  void ShowCurrentCard();

 private:
  void PutCard(const QString& typeName);

  tw::sim::PtySimulator& simulator_;
  QMenu* menu_ = nullptr;
  QActionGroup* group_ = nullptr;
};
