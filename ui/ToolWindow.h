// A floating tool window of the main window (Terminal, Edit Register, DES Tool, KSW diagram,
// PC/SC State): stays above the main window, has no task-bar entry, keeps its own size and
// reports when it is shown or hidden (for the checked menu items and pressed tool buttons).
#pragma once

#include <QWidget>

class ToolWindow : public QWidget {
  Q_OBJECT

 public:
  ToolWindow(const QString& title, QWidget* mainWindow);

  // Shows a hidden window, hides a visible one.
  void ToggleVisible();

 signals:
  void visibilityChanged(bool visible);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};
