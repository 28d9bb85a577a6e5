#include "ui/ToolWindow.h"

ToolWindow::ToolWindow(const QString& title, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool) {
  setWindowTitle(title);
  setObjectName(title);
}

void ToolWindow::ToggleVisible() { setVisible(!isVisible()); }

void ToolWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit visibilityChanged(true);
}

void ToolWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  emit visibilityChanged(false);
}
