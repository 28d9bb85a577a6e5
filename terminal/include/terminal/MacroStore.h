// The model behind the "Macro definitions" dialog: folders of macros, each a list of command
// lines, edited on a copy of the Terminal's macro table.
//
// A macro is identified by its key, folder + ":" + name. Folder names are compared without
// regard to case; macro names within a folder with regard to it. A folder can exist without
// macros (it is then not saved). Every operation checks its preconditions first and changes
// nothing when one fails; the result then carries the fixed message to show.
//
// Every operation, loading included, looks folders and names up in an index instead of walking
// the table, so that a file of tens of thousands of macros opens in time linear in its size.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/MacroTable.h"

namespace tw {

inline constexpr std::string_view kMacroErrorTitle = "Error";
inline constexpr std::string_view kMacroExists = "Macro already exists or macro name is empty!";
inline constexpr std::string_view kNoMacroSelected = "No Macro selected!";
inline constexpr std::string_view kNewMacroNameEmpty = "New macro name is empty!";
inline constexpr std::string_view kFolderExists = "Folder already exists or Folder name is empty!";
inline constexpr std::string_view kNoFolderSelected = "No Folder selected!";
inline constexpr std::string_view kNewFolderNameEmpty = "New folder name is empty!";
inline constexpr std::string_view kNoMacroOrEmptyCommand = "No Macro selected or empty command!";
inline constexpr std::string_view kNewCommandEmpty = "New command is empty!";
inline constexpr std::string_view kNoCommandSelected = "No Command selected!";
inline constexpr std::string_view kDeleteFolderTitle = "Delete Folder";
inline constexpr std::string_view kDeleteFolderQuestion = "Do you really want to delete the complete folder?";
// Macros saved without a folder are shown and saved in this one.
inline constexpr std::string_view kOtherFolder = "Other";

struct MacroEdit {
  bool ok = false;
  // Shown (title kMacroErrorTitle, or kInputErrorTitle for a refused character) when not ok;
  // empty when the action silently does nothing (a drop that cannot move the macro).
  std::string_view message;
  std::string key;   // the macro to select afterwards (added, renamed or moved)
  int command = -1;  // the command row to select afterwards, -1 for none
};

class MacroStore {
 public:
  MacroStore() = default;
  // Takes a copy of the Terminal's table. A key without a folder goes to "Other"; should that
  // name be taken already, it gets " (2)", " (3)", ... so that no macro is lost.
  explicit MacroStore(const MacroTable& terminalTable);

  // What "OK" hands back to the Terminal and writes to the file.
  const MacroTable& Table() const { return table_; }

  // Folder names, sorted without regard to case.
  std::vector<std::string> Folders() const;
  // Keys of the folder's macros, sorted by macro name without regard to case.
  std::vector<std::string> MacroKeys(std::string_view folder) const;
  bool Contains(std::string_view key) const { return table_.find(std::string(key)) != table_.end(); }
  // The macro's command lines; empty for a macro without commands or an unknown key.
  const std::vector<std::string>& Commands(std::string_view key) const;

  static std::string_view FolderOf(std::string_view key);
  static std::string_view NameOf(std::string_view key);

  // Adds an empty macro to the folder (an existing folder in any case; an empty folder means
  // "Other"). Refused when the name is empty or the folder already has a macro of that name.
  MacroEdit AddMacro(std::string_view folder, std::string_view name);
  // Also used for in-place renaming. Refused when another macro of the folder has that name:
  // a rename never overwrites a macro.
  MacroEdit RenameMacro(std::string_view key, std::string_view newName);
  MacroEdit DeleteMacro(std::string_view key);

  MacroEdit AddFolder(std::string_view name);
  // Moves every macro of the folder. Refused when another folder has the new name.
  MacroEdit RenameFolder(std::string_view folder, std::string_view newName);
  // Removes the folder and all its macros; ask kDeleteFolderQuestion first.
  MacroEdit DeleteFolder(std::string_view folder);

  // Drag and drop: moves the macro into another folder unless that folder already has a macro
  // of the same name. Nothing happens (no message) otherwise.
  MacroEdit MoveMacro(std::string_view key, std::string_view targetFolder);

  MacroEdit AddCommand(std::string_view key, std::string_view command);
  // Also used for in-place editing.
  MacroEdit ModifyCommand(std::string_view key, int row, std::string_view command);
  // Selects the command now at the same row, or the new last one.
  MacroEdit DeleteCommand(std::string_view key, int row);
  MacroEdit MoveCommandUp(std::string_view key, int row);
  MacroEdit MoveCommandDown(std::string_view key, int row);

 private:
  // A folder and the macros in it. The views point into the keys of table_ (map nodes stay
  // where they are), so a key is taken out of the index before it leaves the table.
  struct Folder {
    std::string spelling;  // as first seen, or as last renamed
    std::set<std::string_view> keys;
    std::multiset<std::string_view> names;  // keys may spell the folder in different cases
  };

  const Folder* FindFolder(std::string_view name) const;
  Folder* FindFolder(std::string_view name);
  // The folder of that name in any case; made with this spelling when there is none.
  Folder& FolderNamed(std::string_view name);
  bool FolderHasMacro(std::string_view folder, std::string_view name) const;
  std::vector<std::string>* Find(std::string_view key);
  // Adds a macro to the table and the index; false when the key is taken.
  bool Insert(std::string key, std::vector<std::string> lines);
  // Takes the macro out of the index and the table.
  void Erase(MacroTable::iterator entry);

  MacroTable table_;
  std::map<std::string, Folder, std::less<>> folders_;  // by the name in lower case
};

}  // namespace tw
