// The folder/macro tree of the macro definitions dialog. Only macros can be dragged; dropping
// one reports where it went and leaves the move to the dialog (the tree is rebuilt from the
// macro store, never moved by hand).
#pragma once

#include <QTreeWidget>

class MacroTree : public QTreeWidget {
  Q_OBJECT

 public:
  enum class Kind { Folder = 1, Macro = 2 };
  static constexpr int kKindRole = Qt::UserRole;
  // The folder's name, or the macro's key ("folder:name").
  static constexpr int kNameRole = Qt::UserRole + 1;

  explicit MacroTree(QWidget* parent = nullptr);

  static bool IsMacro(const QTreeWidgetItem* item);
  static bool IsFolder(const QTreeWidgetItem* item);

  // What a drop at `target` does: the dragged macro moves into this folder.
  void DropOn(QTreeWidgetItem* dragged, QTreeWidgetItem* target);

 signals:
  // `macro` was dropped on `target` (a folder, or a macro standing for its folder).
  void macroDropped(QTreeWidgetItem* macro, QTreeWidgetItem* target);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QTreeWidgetItem* DraggedMacro(const QDropEvent* event) const;
};
