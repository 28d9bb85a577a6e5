#include "terminal/MacroStore.h"

#include <algorithm>
#include <utility>

#include "terminal/MacroEditRules.h"
#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

MacroEdit Refused(std::string_view message) { return {false, message, {}, -1}; }

MacroEdit Done(std::string key, int command = -1) { return {true, {}, std::move(key), command}; }

bool IsRow(const std::vector<std::string>& lines, int row) {
  return row >= 0 && static_cast<std::size_t>(row) < lines.size();
}

}  // namespace

MacroStore::MacroStore(const MacroTable& terminalTable) {
  for (const auto& [key, lines] : terminalTable) {
    if (!FolderOf(key).empty()) Insert(key, lines);
  }
  // Macros without a folder come second so that they never displace one saved in "Other".
  for (const auto& [key, lines] : terminalTable) {
    if (!FolderOf(key).empty()) continue;
    const std::string baseName(NameOf(key));
    std::string name = baseName;
    for (int copy = 2; FolderHasMacro(kOtherFolder, name); ++copy) {
      name = baseName + " (" + std::to_string(copy) + ")";
    }
    Insert(FolderNamed(kOtherFolder).spelling + ":" + name, lines);
  }
}

std::vector<std::string> MacroStore::Folders() const {
  std::vector<std::string> folders;
  folders.reserve(folders_.size());
  for (const auto& entry : folders_) folders.push_back(entry.second.spelling);
  std::sort(folders.begin(), folders.end(), text::LessIgnoreCaseThenBytes);
  return folders;
}

std::vector<std::string> MacroStore::MacroKeys(std::string_view folder) const {
  const Folder* found = FindFolder(folder);
  if (found == nullptr) return {};
  std::vector<std::string> keys(found->keys.begin(), found->keys.end());
  std::stable_sort(keys.begin(), keys.end(),
            [](const std::string& a, const std::string& b) { return text::LessIgnoreCaseThenBytes(NameOf(a), NameOf(b)); });
  return keys;
}

const std::vector<std::string>& MacroStore::Commands(std::string_view key) const {
  static const std::vector<std::string> kNone;
  const auto entry = table_.find(std::string(key));
  return entry == table_.end() ? kNone : entry->second;
}

std::string_view MacroStore::FolderOf(std::string_view key) {
  const std::size_t colon = key.find(':');
  return colon == std::string_view::npos ? std::string_view() : key.substr(0, colon);
}

std::string_view MacroStore::NameOf(std::string_view key) {
  const std::size_t colon = key.find(':');
  return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

MacroEdit MacroStore::AddMacro(std::string_view folder, std::string_view name) {
  const std::string_view target = folder.empty() ? kOtherFolder : folder;
  if (name.empty()) return Refused(kMacroExists);
  if (!IsValidMacroName(name) || !IsValidMacroName(target)) return Refused(kNameCharactersRefused);
  if (FolderHasMacro(target, name)) return Refused(kMacroExists);

  std::string key = FolderNamed(target).spelling + ":" + std::string(name);
  Insert(key, {});
  return Done(std::move(key));
}

MacroEdit MacroStore::RenameMacro(std::string_view key, std::string_view newName) {
  const auto entry = table_.find(std::string(key));
  if (entry == table_.end()) return Refused(kNoMacroSelected);
  if (newName.empty()) return Refused(kNewMacroNameEmpty);
  if (!IsValidMacroName(newName)) return Refused(kNameCharactersRefused);
  if (newName == NameOf(key)) return Done(std::string(key));
  const std::string folder(FolderOf(key));
  if (FolderHasMacro(folder, newName)) return Refused(kMacroExists);

  std::string newKey = folder + ":" + std::string(newName);
  std::vector<std::string> moved = std::move(entry->second);
  Erase(entry);
  Insert(newKey, std::move(moved));
  return Done(std::move(newKey));
}

MacroEdit MacroStore::DeleteMacro(std::string_view key) {
  const auto entry = table_.find(std::string(key));
  if (entry == table_.end()) return Refused(kNoMacroSelected);
  Erase(entry);
  return Done({});
}

MacroEdit MacroStore::AddFolder(std::string_view name) {
  if (name.empty() || FindFolder(name) != nullptr) return Refused(kFolderExists);
  if (!IsValidMacroName(name)) return Refused(kNameCharactersRefused);
  FolderNamed(name);
  return Done({});
}

MacroEdit MacroStore::RenameFolder(std::string_view folder, std::string_view newName) {
  Folder* renamed = folder.empty() ? nullptr : FindFolder(folder);
  if (renamed == nullptr) return Refused(kNoFolderSelected);
  if (newName.empty()) return Refused(kNewFolderNameEmpty);
  if (!IsValidMacroName(newName)) return Refused(kNameCharactersRefused);
  const Folder* other = FindFolder(newName);
  if (other != nullptr && other != renamed) return Refused(kFolderExists);

  // Keys that differ only in the case of their folder would meet under the new name.
  MacroTable moved;
  for (std::string_view key : renamed->keys) {
    std::string newKey = std::string(newName) + ":" + std::string(NameOf(key));
    const bool takenOutside = Contains(newKey) && !renamed->keys.contains(newKey);
    if (takenOutside || !moved.emplace(std::move(newKey), table_.find(std::string(key))->second).second) {
      return Refused(kFolderExists);
    }
  }
  const std::vector<std::string> keys(renamed->keys.begin(), renamed->keys.end());
  for (const std::string& key : keys) Erase(table_.find(key));
  folders_.erase(AsciiLowerText(folder));
  FolderNamed(newName);
  for (auto& [key, lines] : moved) Insert(key, std::move(lines));
  return Done({});
}

MacroEdit MacroStore::DeleteFolder(std::string_view folder) {
  Folder* deleted = folder.empty() ? nullptr : FindFolder(folder);
  if (deleted == nullptr) return Refused(kNoFolderSelected);
  const std::vector<std::string> keys(deleted->keys.begin(), deleted->keys.end());
  for (const std::string& key : keys) Erase(table_.find(key));
  folders_.erase(AsciiLowerText(folder));
  return Done({});
}

MacroEdit MacroStore::MoveMacro(std::string_view key, std::string_view targetFolder) {
  const auto entry = table_.find(std::string(key));
  const Folder* target = FindFolder(targetFolder);
  if (entry == table_.end() || target == nullptr) return Refused({});
  const std::string& folder = target->spelling;
  if (EqualsIgnoreCase(FolderOf(key), folder) || FolderHasMacro(folder, NameOf(key))) return Refused({});

  std::string newKey = folder + ":" + std::string(NameOf(key));
  std::vector<std::string> moved = std::move(entry->second);
  Erase(entry);
  Insert(newKey, std::move(moved));
  return Done(std::move(newKey));
}

MacroEdit MacroStore::AddCommand(std::string_view key, std::string_view command) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr || command.empty()) return Refused(kNoMacroOrEmptyCommand);
  if (!IsValidMacroCommand(command)) return Refused(kCommandCharactersRefused);
  lines->emplace_back(command);
  return Done(std::string(key), static_cast<int>(lines->size()) - 1);
}

MacroEdit MacroStore::ModifyCommand(std::string_view key, int row, std::string_view command) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr) return Refused(kNoMacroSelected);
  if (command.empty()) return Refused(kNewCommandEmpty);
  if (!IsValidMacroCommand(command)) return Refused(kCommandCharactersRefused);
  if (!IsRow(*lines, row)) return Refused(kNoCommandSelected);
  (*lines)[static_cast<std::size_t>(row)] = std::string(command);
  return Done(std::string(key), row);
}

MacroEdit MacroStore::DeleteCommand(std::string_view key, int row) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr || !IsRow(*lines, row)) return Refused(kNoCommandSelected);
  lines->erase(lines->begin() + row);
  const int selected = lines->empty() ? -1 : std::min(row, static_cast<int>(lines->size()) - 1);
  return Done(std::string(key), selected);
}

MacroEdit MacroStore::MoveCommandUp(std::string_view key, int row) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr) return Refused(kNoMacroSelected);
  if (!IsRow(*lines, row)) return Done(std::string(key));
  if (row > 0) {
    std::swap((*lines)[static_cast<std::size_t>(row)], (*lines)[static_cast<std::size_t>(row - 1)]);
    --row;
  }
  return Done(std::string(key), row);
}

MacroEdit MacroStore::MoveCommandDown(std::string_view key, int row) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr) return Refused(kNoMacroSelected);
  if (!IsRow(*lines, row)) return Done(std::string(key));
  if (IsRow(*lines, row + 1)) {
    std::swap((*lines)[static_cast<std::size_t>(row)], (*lines)[static_cast<std::size_t>(row + 1)]);
    ++row;
  }
  return Done(std::string(key), row);
}

const MacroStore::Folder* MacroStore::FindFolder(std::string_view name) const {
  const auto found = folders_.find(AsciiLowerText(name));
  return found == folders_.end() ? nullptr : &found->second;
}

MacroStore::Folder* MacroStore::FindFolder(std::string_view name) {
  const auto found = folders_.find(AsciiLowerText(name));
  return found == folders_.end() ? nullptr : &found->second;
}

MacroStore::Folder& MacroStore::FolderNamed(std::string_view name) {
  const auto [entry, made] = folders_.try_emplace(AsciiLowerText(name));
  if (made) entry->second.spelling = std::string(name);
  return entry->second;
}

bool MacroStore::FolderHasMacro(std::string_view folder, std::string_view name) const {
  const Folder* found = FindFolder(folder);
  return found != nullptr && found->names.contains(name);
}

std::vector<std::string>* MacroStore::Find(std::string_view key) {
  const auto entry = table_.find(std::string(key));
  return entry == table_.end() ? nullptr : &entry->second;
}

bool MacroStore::Insert(std::string key, std::vector<std::string> lines) {
  // Keys mostly come in order (a table being copied), so the end is the usual place.
  const std::size_t before = table_.size();
  const auto entry = table_.emplace_hint(table_.end(), std::move(key), std::move(lines));
  if (table_.size() == before) return false;
  const std::string_view stored = entry->first;
  Folder& folder = FolderNamed(FolderOf(stored));
  folder.keys.insert(stored);
  folder.names.insert(NameOf(stored));
  return true;
}

void MacroStore::Erase(MacroTable::iterator entry) {
  const std::string_view stored = entry->first;
  if (Folder* folder = FindFolder(FolderOf(stored))) {
    folder->keys.erase(stored);
    // Only this key's own name view, not another macro's equal name.
    const auto [first, last] = folder->names.equal_range(NameOf(stored));
    for (auto name = first; name != last; ++name) {
      if (name->data() == NameOf(stored).data()) {
        folder->names.erase(name);
        break;
      }
    }
  }
  table_.erase(entry);
}

}  // namespace tw
