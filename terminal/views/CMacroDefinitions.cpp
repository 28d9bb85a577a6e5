/*
 * A modal dialog that edits macro folders, macros and their commands, with a tree of folders and
 * macros on the left and the selected macro's command list on the right. Every button, rename or
 * drop goes through store_, which is built from the given table and answers with a MacroEdit. On
 * success the dialog rebuilds the tree and list from store_ and reselects what the edit names.
 * rebuilding_ and signal blockers keep that rebuild from re-entering the selection and rename
 * handlers. OK hands store_'s table to the saver from SetSaver, if one is set.
 */
#include "terminal/views/CMacroDefinitions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

#include "terminal/MacroEditRules.h"
#include "terminal/views/MacroIcons.h"
#include "ui/QtText.h"

namespace {

// QString::toLatin1 turns characters outside Latin-1 into '?', and the store is then given those
// bytes.
std::string ToLatin1(const QString& text) { return text.toLatin1().toStdString(); }

// Folder names are matched case-insensitively through this key, both when finding items and when
// remembering which folders were expanded.
QString FolderKey(const QString& folder) { return folder.toLower(); }

// Item data roles and Selection carry the kind as an int, so it is compared against these.
constexpr int kFolder = static_cast<int>(MacroTree::Kind::Folder);
constexpr int kMacro = static_cast<int>(MacroTree::Kind::Macro);

}  // namespace

// Opens with the first folder selected, or with nothing selected when the table has no folders.
CMacroDefinitions::CMacroDefinitions(const tw::MacroTable& terminalTable, QWidget* parent)
    : QDialog(parent), store_(terminalTable) {
  setObjectName(QStringLiteral("macroDefinitions"));
  setWindowTitle(QStringLiteral("Macro definitions"));
  setModal(true);
  BuildWidgets();
  resize(560, 400);
  Selection first;
  const std::vector<std::string> folders = store_.Folders();
  if (!folders.empty()) first = {kFolder, folders.front()};
  Rebuild(first);
}

// Creates a tool button whose click calls the given member function. The icon index is cast back
// to MacroIcons::Action.
QToolButton* CMacroDefinitions::AddButton(const char* objectName, int icon, const char* toolTip,
                                          void (CMacroDefinitions::*action)()) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setIcon(MacroIcons::Of(static_cast<MacroIcons::Action>(icon)));
  button->setIconSize(QSize(20, 20));
  button->setToolTip(QString::fromLatin1(toolTip));
  button->setAutoRaise(false);
  connect(button, &QToolButton::clicked, this, action);
  return button;
}

void CMacroDefinitions::BuildWidgets() {
  using A = MacroIcons::Action;
  auto* nameLabel = new QLabel(QStringLiteral("Folder/Macro name"), this);
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName(QStringLiteral("nameEdit"));
  nameLabel->setBuddy(nameEdit_);
  commandLabel_ = new QLabel(QStringLiteral("(Remark)Command:Data(0:0)"), this);
  commandLabel_->setObjectName(QStringLiteral("commandLabel"));
  commandEdit_ = new QLineEdit(this);
  commandEdit_->setObjectName(QStringLiteral("commandEdit"));
  commandLabel_->setBuddy(commandEdit_);

  addMacro_ = AddButton("addMacroButton", static_cast<int>(A::AddMacro), "Adds a macro.", &CMacroDefinitions::AddMacro);
  modifyMacro_ = AddButton("modifyMacroButton", static_cast<int>(A::ModifyMacro), "Modifies the name of the macro.",
                           &CMacroDefinitions::ModifyMacro);
  deleteMacro_ = AddButton("deleteMacroButton", static_cast<int>(A::DeleteMacro), "Deletes a macro.",
                           &CMacroDefinitions::DeleteMacro);
  addFolder_ = AddButton("addFolderButton", static_cast<int>(A::AddFolder), "Adds a folder.", &CMacroDefinitions::AddFolder);
  modifyFolder_ = AddButton("modifyFolderButton", static_cast<int>(A::ModifyFolder), "Modifies the name of a folder.",
                            &CMacroDefinitions::ModifyFolder);
  deleteFolder_ = AddButton("deleteFolderButton", static_cast<int>(A::DeleteFolder), "Deletes a folder.",
                            &CMacroDefinitions::DeleteFolder);
  addCommand_ = AddButton("addCommandButton", static_cast<int>(A::AddCommand), "Adds a command to a macro.",
                          &CMacroDefinitions::AddCommand);
  modifyCommand_ = AddButton("modifyCommandButton", static_cast<int>(A::ModifyCommand), "Modifies a command of a macro.",
                             &CMacroDefinitions::ModifyCommand);
  deleteCommand_ = AddButton("deleteCommandButton", static_cast<int>(A::DeleteCommand), "Deletes a command of a macro.",
                             &CMacroDefinitions::DeleteCommand);
  up_ = AddButton("upButton", static_cast<int>(A::Up), "Moves a command up in the sequence.", &CMacroDefinitions::MoveUp);
  down_ = AddButton("downButton", static_cast<int>(A::Down), "Moves a command down in the sequence.",
                    &CMacroDefinitions::MoveDown);

  systemCommands_ = new QComboBox(this);
  systemCommands_->setObjectName(QStringLiteral("systemCommandPicker"));
  systemCommands_->setToolTip(QStringLiteral("Selects a system command."));
  const MacroIcons::SystemCommand pictures[] = {MacroIcons::SystemCommand::ClearView, MacroIcons::SystemCommand::LogView,
                                                MacroIcons::SystemCommand::Message, MacroIcons::SystemCommand::Sleep};
  // The combo items follow the order of kSystemCommandTemplates, because SystemCommandChosen uses
  // the chosen index to look up that array.
  for (std::size_t i = 0; i < tw::kSystemCommandTemplates.size(); ++i) {
    systemCommands_->addItem(MacroIcons::Of(pictures[i]), tw::FromLatin1View(tw::kSystemCommandTemplates[i]));
  }
  systemCommands_->setPlaceholderText(QStringLiteral("System command"));
  // With index -1, the placeholder shows, and no template is inserted until the user picks one.
  systemCommands_->setCurrentIndex(-1);

  tree_ = new MacroTree(this);
  tree_->setIconSize(QSize(16, 16));
  commands_ = new QListWidget(this);
  commands_->setObjectName(QStringLiteral("commandList"));
  commands_->setAccessibleName(QStringLiteral("Macros"));
  commands_->setSelectionMode(QAbstractItemView::SingleSelection);
  commands_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Edits made in place come back through itemChanged to CommandItemEdited.
  commands_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* grid = new QGridLayout;
  grid->addWidget(nameLabel, 0, 0);
  grid->addWidget(nameEdit_, 1, 0);
  auto* macroButtons = new QHBoxLayout;
  for (QToolButton* b : {addMacro_, modifyMacro_, deleteMacro_}) macroButtons->addWidget(b);
  macroButtons->addSpacing(8);
  for (QToolButton* b : {addFolder_, modifyFolder_, deleteFolder_}) macroButtons->addWidget(b);
  macroButtons->addStretch(1);
  grid->addLayout(macroButtons, 2, 0);
  grid->addWidget(tree_, 3, 0);

  grid->addWidget(commandLabel_, 0, 1);
  auto* commandRow = new QHBoxLayout;
  commandRow->addWidget(commandEdit_, 1);
  commandRow->addWidget(systemCommands_);
  grid->addLayout(commandRow, 1, 1);
  auto* commandButtons = new QHBoxLayout;
  for (QToolButton* b : {addCommand_, modifyCommand_, deleteCommand_}) commandButtons->addWidget(b);
  commandButtons->addSpacing(8);
  for (QToolButton* b : {up_, down_}) commandButtons->addWidget(b);
  commandButtons->addStretch(1);
  grid->addLayout(commandButtons, 2, 1);
  grid->addWidget(commands_, 3, 1);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);
  grid->setRowStretch(3, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addWidget(buttons);

  connect(nameEdit_, &QLineEdit::textEdited, this, &CMacroDefinitions::NameEdited);
  connect(commandEdit_, &QLineEdit::textEdited, this, &CMacroDefinitions::CommandEdited);
  connect(systemCommands_, &QComboBox::activated, this, &CMacroDefinitions::SystemCommandChosen);
  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CMacroDefinitions::TreeSelectionChanged);
  // itemChanged also fires when a rebuild sets item data. TreeItemRenamed ignores those calls
  // through rebuilding_, and the rebuild also blocks the tree's signals.
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) { TreeItemRenamed(item); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { nameEdit_->setText(item->text(0)); });
  // Folder icons depend on whether a folder is expanded, so they are refreshed on every expand and
  // collapse.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this] { UpdateFolderIcons(); });
  connect(tree_, &QTreeWidget::itemCollapsed, this, [this] { UpdateFolderIcons(); });
  connect(tree_, &MacroTree::macroDropped, this, &CMacroDefinitions::MacroDropped);
  connect(commands_, &QListWidget::itemChanged, this, &CMacroDefinitions::CommandItemEdited);
  // The double-clicked command is copied into the edit field, and the count label is updated
  // through CommandEdited, because setText does not emit textEdited.
  connect(commands_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    commandEdit_->setText(item->text());
    CommandEdited(commandEdit_->text());
  });
  connect(commands_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
}

// ---- the tree and the list ----------------------------------------------------------------

QTreeWidgetItem* CMacroDefinitions::FolderItem(std::string_view folder) const {
  // Case-insensitive match on the kNameRole folder name. Returns nullptr when no folder matches.
  const QString wanted = FolderKey(tw::FromLatin1View(folder));
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = tree_->topLevelItem(i);
    if (FolderKey(item->data(0, MacroTree::kNameRole).toString()) == wanted) return item;
  }
  return nullptr;
}

// Exact match on the full key stored in kNameRole. Only the second level, macros under folders, is
// searched.
QTreeWidgetItem* CMacroDefinitions::MacroItem(std::string_view key) const {
  const QString wanted = tw::FromLatin1View(key);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* folder = tree_->topLevelItem(i);
    for (int j = 0; j < folder->childCount(); ++j) {
      if (folder->child(j)->data(0, MacroTree::kNameRole).toString() == wanted) return folder->child(j);
    }
  }
  return nullptr;
}

// Recreates the whole tree from store_ while keeping open the folders that were open before. It
// selects `select`, falls back to the folder of a missing macro, and otherwise selects nothing.
// The command list is refilled only after rebuilding_ is cleared, so TreeSelectionChanged does not
// refill it as well while items are swapped.
void CMacroDefinitions::Rebuild(const Selection& select, int commandRow) {
  rebuilding_ = true;
  {
    const QSignalBlocker blockTree(tree_);
    QSet<QString> expanded;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = tree_->topLevelItem(i);
      if (item->isExpanded()) expanded.insert(FolderKey(item->text(0)));
    }
    // The folder holding the macro to be selected is opened, so the selection is visible.
    if (select.kind == kMacro) expanded.insert(FolderKey(tw::FromLatin1View(tw::MacroStore::FolderOf(select.name))));

    tree_->clear();
    // Items are built apart from the tree and handed over in one call per level, and all
    // macros share two icons: a file of many thousand macros then opens in linear time and
    // without a picture per item.
    const QIcon withCommands = MacroIcons::Of(MacroIcons::Tree::MacroWithCommands);
    const QIcon withoutCommands = MacroIcons::Of(MacroIcons::Tree::MacroWithoutCommands);
    QList<QTreeWidgetItem*> folderItems;
    std::vector<bool> expand;
    for (const std::string& folder : store_.Folders()) {
      // Folders accept drops but cannot be dragged. Macros below can be dragged, and they accept
      // drops as well.
      auto* folderItem = new QTreeWidgetItem(QStringList(tw::FromLatin1View(folder)));
      folderItem->setData(0, MacroTree::kKindRole, kFolder);
      folderItem->setData(0, MacroTree::kNameRole, tw::FromLatin1View(folder));
      folderItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
      QList<QTreeWidgetItem*> macroItems;
      for (const std::string& key : store_.MacroKeys(folder)) {
        auto* macroItem = new QTreeWidgetItem(QStringList(tw::FromLatin1View(tw::MacroStore::NameOf(key))));
        macroItem->setData(0, MacroTree::kKindRole, kMacro);
        macroItem->setData(0, MacroTree::kNameRole, tw::FromLatin1View(key));
        macroItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                            Qt::ItemIsDropEnabled);
        // The icon tells whether the macro has any commands.
        macroItem->setIcon(0, store_.Commands(key).empty() ? withoutCommands : withCommands);
        macroItems.append(macroItem);
      }
      folderItem->addChildren(macroItems);
      folderItems.append(folderItem);
      expand.push_back(expanded.contains(FolderKey(tw::FromLatin1View(folder))));
    }
    tree_->addTopLevelItems(folderItems);
    // Expansion is applied once the folders are in the tree. expand[i] lines up with
    // folderItems[i].
    for (qsizetype i = 0; i < folderItems.size(); ++i) folderItems[i]->setExpanded(expand[static_cast<std::size_t>(i)]);

    QTreeWidgetItem* selected = nullptr;
    if (select.kind == kMacro) selected = MacroItem(select.name);
    if (select.kind == kFolder) selected = FolderItem(select.name);
    // A renamed or removed macro key falls back to its folder, which FolderItem matches by name.
    if (selected == nullptr && select.kind == kMacro) selected = FolderItem(tw::MacroStore::FolderOf(select.name));
    if (selected != nullptr) {
      tree_->setCurrentItem(selected);
      tree_->scrollToItem(selected);
    } else {
      tree_->setCurrentItem(nullptr);
      tree_->clearSelection();
    }
    UpdateFolderIcons();
  }
  rebuilding_ = false;
  // commandRow is the row to show. FillCommands falls back to row 0 when it is out of range.
  FillCommands(commandRow);
}

// The QPointer drops the rebuild if the dialog is destroyed before the zero-time timer fires.
void CMacroDefinitions::RebuildLater(const Selection& select, int commandRow) {
  // Called from inside an item's editor or a drag: the items must outlive the current event.
  QPointer<CMacroDefinitions> self(this);
  QTimer::singleShot(0, this, [self, select, commandRow] {
    if (self) self->Rebuild(select, commandRow);
  });
}

void CMacroDefinitions::UpdateFolderIcons() {
  const QSignalBlocker blockTree(tree_);
  const QIcon openIcon = MacroIcons::Of(MacroIcons::Tree::FolderOpen);
  const QIcon closedIcon = MacroIcons::Of(MacroIcons::Tree::FolderClosed);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* folder = tree_->topLevelItem(i);
    // An expanded folder without children still shows the closed icon.
    const bool open = folder->isExpanded() && folder->childCount() > 0;
    folder->setIcon(0, open ? openIcon : closedIcon);
  }
}

// List signals are blocked while filling, so currentRowChanged does not run UpdateButtons for each
// row. It runs once at the end instead. Out-of-range rows fall back to 0: row 5 of 3 commands, or
// row -1, shows row 0. An empty list gets no current row.
void CMacroDefinitions::FillCommands(int row) {
  {
    const QSignalBlocker blockList(commands_);
    commands_->clear();
    const std::string key = SelectedKey();
    if (!key.empty()) {
      for (const std::string& command : store_.Commands(key)) {
        auto* item = new QListWidgetItem(tw::FromLatin1View(command), commands_);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
      }
    }
    if (commands_->count() > 0) {
      const int shown = row >= 0 && row < commands_->count() ? row : 0;
      commands_->setCurrentRow(shown);
    }
  }
  UpdateButtons();
}

// Maps the tree selection to tw::MacroSelection. MacroButtonStates then decides each button from
// that kind, the selected command row and the number of commands.
void CMacroDefinitions::UpdateButtons() {
  const Selection selection = Selected();
  const tw::MacroSelection kind = selection.kind == kMacro    ? tw::MacroSelection::Macro
                                  : selection.kind == kFolder ? tw::MacroSelection::Folder
                                                              : tw::MacroSelection::Nothing;
  const tw::MacroButtons b = tw::MacroButtonStates(kind, SelectedCommand(), commands_->count());
  addMacro_->setEnabled(b.addMacro);
  modifyMacro_->setEnabled(b.modifyMacro);
  deleteMacro_->setEnabled(b.deleteMacro);
  addFolder_->setEnabled(b.addFolder);
  modifyFolder_->setEnabled(b.modifyFolder);
  deleteFolder_->setEnabled(b.deleteFolder);
  addCommand_->setEnabled(b.addCommand);
  modifyCommand_->setEnabled(b.modifyCommand);
  deleteCommand_->setEnabled(b.deleteCommand);
  up_->setEnabled(b.up);
  down_->setEnabled(b.down);
}

// Uses the first selected item. With nothing selected, it returns a default Selection, which the
// callers here treat as neither folder nor macro.
CMacroDefinitions::Selection CMacroDefinitions::Selected() const {
  const QList<QTreeWidgetItem*> items = tree_->selectedItems();
  if (items.isEmpty()) return {};
  const QTreeWidgetItem* item = items.front();
  return {item->data(0, MacroTree::kKindRole).toInt(), ToLatin1(item->data(0, MacroTree::kNameRole).toString())};
}

// Empty when a folder or nothing is selected.
std::string CMacroDefinitions::SelectedKey() const {
  const Selection selection = Selected();
  return selection.kind == kMacro ? selection.name : std::string();
}

// When a macro is selected, its folder is taken from the folder part of its key.
std::string CMacroDefinitions::SelectedFolder() const {
  const Selection selection = Selected();
  if (selection.kind == kFolder) return selection.name;
  if (selection.kind == kMacro) return std::string(tw::MacroStore::FolderOf(selection.name));
  return {};
}

// Returns -1 when no command is selected.
int CMacroDefinitions::SelectedCommand() const {
  const QList<QListWidgetItem*> items = commands_->selectedItems();
  return items.isEmpty() ? -1 : commands_->row(items.front());
}

std::string CMacroDefinitions::NameText() const { return ToLatin1(nameEdit_->text()); }
std::string CMacroDefinitions::CommandText() const { return ToLatin1(commandEdit_->text()); }

// ---- messages -----------------------------------------------------------------------------

bool CMacroDefinitions::Check(const tw::MacroEdit& edit) {
  // A failed edit with an empty message returns false without a message box. Character refusals
  // get the input-error title, and every other failure gets the macro-error title.
  if (edit.ok) return true;
  if (edit.message.empty()) return false;
  const bool characters = edit.message == tw::kNameCharactersRefused || edit.message == tw::kCommandCharactersRefused;
  ShowError(characters ? tw::kInputErrorTitle : tw::kMacroErrorTitle, edit.message);
  return false;
}

// Without a saver, OK closes the dialog without saving anything.
void CMacroDefinitions::SetSaver(std::function<bool(const tw::MacroTable&)> save, std::string failure) {
  save_ = std::move(save);
  saveFailure_ = std::move(failure);
}

// When saving fails, the dialog shows saveFailure_ and stays open, so the edits are not lost.
void CMacroDefinitions::accept() {
  if (save_ && !save_(store_.Table())) {
    ShowError(tw::kMacroErrorTitle, saveFailure_);
    return;
  }
  QDialog::accept();
}

void CMacroDefinitions::ShowError(std::string_view title, std::string_view message) {
  QMessageBox::critical(this, tw::FromLatin1View(title), tw::FromLatin1View(message));
}

// ---- buttons ------------------------------------------------------------------------------

void CMacroDefinitions::AddMacro() {
  // The new macro goes into the selected folder, or into the folder of the selected macro. Focus
  // returns to the name field whether or not the add succeeded.
  const tw::MacroEdit edit = store_.AddMacro(SelectedFolder(), NameText());
  if (Check(edit)) Rebuild({kMacro, edit.key});
  nameEdit_->setFocus();
}

// With no macro selected, the error is produced here instead of asking the store. The current
// command row is kept across the rebuild.
void CMacroDefinitions::ModifyMacro() {
  const std::string key = SelectedKey();
  const tw::MacroEdit edit =
      key.empty() ? tw::MacroEdit{false, tw::kNoMacroSelected, {}, -1} : store_.RenameMacro(key, NameText());
  if (Check(edit)) Rebuild({kMacro, edit.key}, SelectedCommand());
  nameEdit_->setFocus();
}

void CMacroDefinitions::DeleteMacro() {
  const std::string key = SelectedKey();
  // After a deletion, the folder of the deleted key is selected.
  const tw::MacroEdit edit = key.empty() ? tw::MacroEdit{false, tw::kNoMacroSelected, {}, -1} : store_.DeleteMacro(key);
  if (Check(edit)) Rebuild({kFolder, std::string(tw::MacroStore::FolderOf(key))});
  tree_->setFocus();
}

void CMacroDefinitions::AddFolder() {
  const std::string name = NameText();
  // The new folder is reselected by the typed name, which FolderItem matches case-insensitively.
  if (Check(store_.AddFolder(name))) Rebuild({kFolder, name});
  nameEdit_->setFocus();
}

void CMacroDefinitions::ModifyFolder() {
  const Selection selection = Selected();
  // Without a selected folder, an empty name is passed, and the store's answer decides the
  // message.
  const std::string folder = selection.kind == kFolder ? selection.name : std::string();
  const std::string name = NameText();
  if (Check(store_.RenameFolder(folder, name))) Rebuild({kFolder, name});
  nameEdit_->setFocus();
}

void CMacroDefinitions::DeleteFolder() {
  const Selection selection = Selected();
  // Checked before asking, so the question never appears without a folder to delete.
  if (selection.kind != kFolder) {
    ShowError(tw::kMacroErrorTitle, tw::kNoFolderSelected);
    tree_->setFocus();
    return;
  }
  // No is the default button, so pressing Enter keeps the folder.
  const QMessageBox::StandardButton answer =
      QMessageBox::question(this, tw::FromLatin1View(tw::kDeleteFolderTitle), tw::FromLatin1View(tw::kDeleteFolderQuestion),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  if (answer == QMessageBox::Yes && Check(store_.DeleteFolder(selection.name))) {
    const std::vector<std::string> folders = store_.Folders();
    // The first remaining folder is selected, or nothing when none are left.
    Rebuild(folders.empty() ? Selection{} : Selection{kFolder, folders.front()});
  }
  tree_->setFocus();
}

void CMacroDefinitions::AddCommand() {
  const std::string key = SelectedKey();
  // No selection check is made here. An empty key goes to the store, whose MacroEdit reports the
  // error, and edit.command names the row to show.
  const tw::MacroEdit edit = store_.AddCommand(key, CommandText());
  if (Check(edit)) Rebuild({kMacro, edit.key}, edit.command);
  commandEdit_->setFocus();
}

void CMacroDefinitions::ModifyCommand() {
  const std::string key = SelectedKey();
  // A failed edit leaves the tree untouched. On success, edit.command is the row of the changed
  // command.
  const tw::MacroEdit edit = key.empty() ? tw::MacroEdit{false, tw::kNoMacroSelected, {}, -1}
                                         : store_.ModifyCommand(key, SelectedCommand(), CommandText());
  if (Check(edit)) Rebuild({kMacro, edit.key}, edit.command);
  commandEdit_->setFocus();
}

void CMacroDefinitions::DeleteCommand() {
  const std::string key = SelectedKey();
  // edit.command gives the row to show after the deletion, and that row is clamped to 0 when it is
  // out of range.
  const tw::MacroEdit edit = store_.DeleteCommand(key, SelectedCommand());
  if (Check(edit)) Rebuild({kMacro, edit.key}, edit.command);
  commands_->setFocus();
}

void CMacroDefinitions::MoveUp() {
  const std::string key = SelectedKey();
  // edit.command follows the moved command, so it stays selected for repeated presses.
  const tw::MacroEdit edit = key.empty() ? tw::MacroEdit{false, tw::kNoMacroSelected, {}, -1}
                                         : store_.MoveCommandUp(key, SelectedCommand());
  if (Check(edit)) Rebuild({kMacro, edit.key}, edit.command);
  commands_->setFocus();
}

void CMacroDefinitions::MoveDown() {
  const std::string key = SelectedKey();
  // Same as MoveUp, but in the other direction, with the selection following the command.
  const tw::MacroEdit edit = key.empty() ? tw::MacroEdit{false, tw::kNoMacroSelected, {}, -1}
                                         : store_.MoveCommandDown(key, SelectedCommand());
  if (Check(edit)) Rebuild({kMacro, edit.key}, edit.command);
  commands_->setFocus();
}

// ---- typing, picking, selecting -----------------------------------------------------------

void CMacroDefinitions::NameEdited(const QString& text) {
  // Only user typing reaches this handler, since textEdited does not fire for setText. Refused
  // characters are replaced by the store's cleaned text, and the cursor moves to the end.
  const tw::InputCheck check = tw::CheckNameInput(ToLatin1(text));
  if (!check.refused) return;
  nameEdit_->setText(tw::FromLatin1View(check.text));
  nameEdit_->setCursorPosition(static_cast<int>(nameEdit_->text().size()));
  ShowError(tw::kInputErrorTitle, tw::kNameCharactersRefused);
}

void CMacroDefinitions::CommandEdited(const QString& text) {
  // The count label is refreshed on every edit and is built from the checked text, which is the
  // cleaned text when characters were refused.
  const tw::InputCheck check = tw::CheckCommandInput(ToLatin1(text));
  if (check.refused) {
    commandEdit_->setText(tw::FromLatin1View(check.text));
    commandEdit_->setCursorPosition(static_cast<int>(commandEdit_->text().size()));
    ShowError(tw::kInputErrorTitle, tw::kCommandCharactersRefused);
  }
  commandLabel_->setText(tw::FromLatin1View(tw::MacroCommandCountLabel(check.text)));
}

void CMacroDefinitions::SystemCommandChosen(int index) {
  // Index -1, meaning nothing chosen, and any index past the templates are ignored.
  if (index < 0 || static_cast<std::size_t>(index) >= tw::kSystemCommandTemplates.size()) return;
  commandEdit_->setText(QStringLiteral("::") + tw::FromLatin1View(tw::kSystemCommandTemplates[static_cast<std::size_t>(index)]));
  CommandEdited(commandEdit_->text());
  commandEdit_->setFocus();
  commandEdit_->setCursorPosition(static_cast<int>(commandEdit_->text().size()));
}

void CMacroDefinitions::TreeSelectionChanged() {
  // Selection changes made by Rebuild are ignored, because Rebuild refills the list itself with
  // its own row.
  if (rebuilding_) return;
  FillCommands(0);
}

void CMacroDefinitions::TreeItemRenamed(QTreeWidgetItem* item) {
  // kNameRole still holds the old full key or folder name, while the item text already shows the
  // new name. An unchanged name returns early, and an item that is neither a folder nor a macro is
  // ignored.
  if (rebuilding_ || item == nullptr) return;
  const std::string oldName = ToLatin1(item->data(0, MacroTree::kNameRole).toString());
  const std::string newName = ToLatin1(item->text(0));
  Selection after;
  if (MacroTree::IsMacro(item)) {
    if (newName == tw::MacroStore::NameOf(oldName)) return;
    const tw::MacroEdit edit = store_.RenameMacro(oldName, newName);
    // After a refused rename, the old key is reselected, and the rebuild puts back the stored
    // name.
    after = {kMacro, edit.ok ? edit.key : oldName};
    // The message box must not open inside the item's editor.
    if (!edit.ok) {
      const std::string_view message = edit.message;
      QTimer::singleShot(0, this, [this, message] { Check({false, message, {}, -1}); });
    }
  } else if (MacroTree::IsFolder(item)) {
    // The comparison is exact, so a change of case alone is still sent to the store as a rename.
    if (newName == oldName) return;
    const tw::MacroEdit edit = store_.RenameFolder(oldName, newName);
    after = {kFolder, edit.ok ? newName : oldName};
    if (!edit.ok) {
      const std::string_view message = edit.message;
      QTimer::singleShot(0, this, [this, message] { Check({false, message, {}, -1}); });
    }
  } else {
    return;
  }
  // Runs after the editor closes, because rebuilding now would delete the item being edited.
  RebuildLater(after, SelectedCommand());
}

void CMacroDefinitions::CommandItemEdited(QListWidgetItem* item) {
  if (item == nullptr) return;
  const std::string key = SelectedKey();
  const int row = commands_->row(item);
  // The row comes from the edited item. An empty key is passed when no macro is selected, and the
  // store then reports the failure.
  const tw::MacroEdit edit = store_.ModifyCommand(key, row, ToLatin1(item->text()));
  if (!edit.ok) {
    const std::string_view message = edit.message;
    QTimer::singleShot(0, this, [this, message] { Check({false, message, {}, -1}); });
  }
  // Rebuilds even after a refusal, which puts back the stored command text.
  RebuildLater({kMacro, key}, row);
}

void CMacroDefinitions::MacroDropped(QTreeWidgetItem* macro, QTreeWidgetItem* target) {
  const std::string key = ToLatin1(macro->data(0, MacroTree::kNameRole).toString());
  const std::string targetName = ToLatin1(target->data(0, MacroTree::kNameRole).toString());
  // Dropping on a macro moves the dragged macro into that macro's folder.
  const std::string folder =
      MacroTree::IsFolder(target) ? targetName : std::string(tw::MacroStore::FolderOf(targetName));
  const tw::MacroEdit edit = store_.MoveMacro(key, folder);
  // A refused move shows no message, and the tree is left as it is.
  if (edit.ok) RebuildLater({kMacro, edit.key});
}
