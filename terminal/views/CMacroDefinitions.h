// The modal "Macro definitions" dialog: folders of macros in a tree, the selected macro's
// commands in a list, buttons to add, rename, delete and reorder, in-place renaming, and
// dragging macros between folders.
//
// It edits a copy of the Terminal's macro table (tw::MacroStore); Table() is what "OK" hands
// back. Refused actions show their fixed message and change nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/MacroStore.h"
#include "terminal/MacroTable.h"
#include "terminal/views/MacroTree.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;

class CMacroDefinitions : public QDialog {
  Q_OBJECT

 public:
  explicit CMacroDefinitions(const tw::MacroTable& terminalTable, QWidget* parent = nullptr);

  // The edited table.
  const tw::MacroTable& Table() const { return store_.Table(); }

  // What "OK" does with the table before the dialog closes. When it returns false the dialog
  // shows `failure` and stays open with every edit kept, so nothing the user did is lost.
  void SetSaver(std::function<bool(const tw::MacroTable&)> save, std::string failure);
  void accept() override;

  // The tree item of a folder (any case) or of a macro key; null when there is none.
  QTreeWidgetItem* FolderItem(std::string_view folder) const;
  QTreeWidgetItem* MacroItem(std::string_view key) const;

 private:
  struct Selection {
    int kind = 0;  // 0 nothing, else a MacroTree::Kind
    std::string name;
  };

  void BuildWidgets();
  QToolButton* AddButton(const char* objectName, int icon, const char* toolTip, void (CMacroDefinitions::*action)());

  // The tree and the command list are rebuilt from the store after every change.
  void Rebuild(const Selection& select, int commandRow = 0);
  void RebuildLater(const Selection& select, int commandRow = 0);
  void FillCommands(int row);
  void UpdateButtons();
  void UpdateFolderIcons();

  Selection Selected() const;
  std::string SelectedKey() const;
  std::string SelectedFolder() const;  // the folder, or the folder of the selected macro
  int SelectedCommand() const;
  std::string NameText() const;
  std::string CommandText() const;

  // Shows the message of a refused edit; true when the edit was done.
  bool Check(const tw::MacroEdit& edit);
  void ShowError(std::string_view title, std::string_view message);

  void AddMacro();
  void ModifyMacro();
  void DeleteMacro();
  void AddFolder();
  void ModifyFolder();
  void DeleteFolder();
  void AddCommand();
  void ModifyCommand();
  void DeleteCommand();
  void MoveUp();
  void MoveDown();

  void NameEdited(const QString& text);
  void CommandEdited(const QString& text);
  void SystemCommandChosen(int index);
  void TreeSelectionChanged();
  void TreeItemRenamed(QTreeWidgetItem* item);
  void CommandItemEdited(QListWidgetItem* item);
  void MacroDropped(QTreeWidgetItem* macro, QTreeWidgetItem* target);

  tw::MacroStore store_;
  QLineEdit* nameEdit_ = nullptr;
  QLabel* commandLabel_ = nullptr;
  QLineEdit* commandEdit_ = nullptr;
  QComboBox* systemCommands_ = nullptr;
  MacroTree* tree_ = nullptr;
  QListWidget* commands_ = nullptr;
  QToolButton* addMacro_ = nullptr;
  QToolButton* modifyMacro_ = nullptr;
  QToolButton* deleteMacro_ = nullptr;
  QToolButton* addFolder_ = nullptr;
  QToolButton* modifyFolder_ = nullptr;
  QToolButton* deleteFolder_ = nullptr;
  QToolButton* addCommand_ = nullptr;
  QToolButton* modifyCommand_ = nullptr;
  QToolButton* deleteCommand_ = nullptr;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
  bool rebuilding_ = false;
  std::function<bool(const tw::MacroTable&)> save_;
  std::string saveFailure_;
};
