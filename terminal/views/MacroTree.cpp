#include "terminal/views/MacroTree.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

MacroTree::MacroTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("macroTree"));
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setAutoScroll(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // The dialog moves the macro itself; a copy action keeps the view from deleting the source.
  setDefaultDropAction(Qt::CopyAction);
}

bool MacroTree::IsMacro(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kKindRole).toInt() == static_cast<int>(Kind::Macro);
}

bool MacroTree::IsFolder(const QTreeWidgetItem* item) {
  return item != nullptr && item->data(0, kKindRole).toInt() == static_cast<int>(Kind::Folder);
}

void MacroTree::DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target) {
  if (IsMacro(dragged) && target != nullptr) emit macroDropped(dragged, target);
}

QTreeWidgetItem* MacroTree::DraggedMacro(const QDropEvent* event) const {
  if (event->source() != this) return nullptr;
  QTreeWidgetItem* item = currentItem();
  return IsMacro(item) ? item : nullptr;
}

void MacroTree::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedMacro(event) == nullptr) {
    event->ignore();
    return;
  }
  QTreeWidget::dragEnterEvent(event);
}

void MacroTree::dragMoveEvent(QDragMoveEvent* event) {
  if (DraggedMacro(event) == nullptr) {
    event->ignore();
    return;
  }
  // Highlighting the item under the mouse and scrolling at the edges.
  QTreeWidget::dragMoveEvent(event);
  if (itemAt(event->position().toPoint()) == nullptr) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MacroTree::dropEvent(QDropEvent* event) {
  QTreeWidgetItem* dragged = DraggedMacro(event);
  QTreeWidgetItem* target = itemAt(event->position().toPoint());
  stopAutoScroll();
  setState(QAbstractItemView::NoState);
  viewport()->update();
  if (dragged == nullptr || target == nullptr) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropOn(dragged, target);
}
