#include "terminal/MacroStore.h"

#include <algorithm>
#include <utility>

#include "TextUtil.h"
#include "terminal/MacroEditRules.h"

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
    if (FolderOf(key).empty()) continue;
    table_.emplace(key, lines);
    if (!FindFolder(FolderOf(key))) folders_.emplace_back(FolderOf(key));
  }
  // Macros without a folder come second so that they never displace one saved in "Other".
  for (const auto& [key, lines] : terminalTable) {
    if (!FolderOf(key).empty()) continue;
    const std::string baseName(NameOf(key));
    std::string name = baseName;
    for (int copy = 2; FolderHasMacro(kOtherFolder, name); ++copy) {
      name = baseName + " (" + std::to_string(copy) + ")";
    }
    std::string folder(kOtherFolder);
    if (const auto index = FindFolder(folder)) {
      folder = folders_[*index];
    } else {
      folders_.push_back(folder);
    }
    table_.emplace(folder + ":" + name, lines);
  }
}

std::vector<std::string> MacroStore::Folders() const {
  std::vector<std::string> folders = folders_;
  std::sort(folders.begin(), folders.end(), text::LessIgnoreCaseThenBytes);
  return folders;
}

std::vector<std::string> MacroStore::MacroKeys(std::string_view folder) const {
  std::vector<std::string> keys;
  for (const auto& entry : table_) {
    if (EqualsIgnoreCase(FolderOf(entry.first), folder)) keys.push_back(entry.first);
  }
  std::sort(keys.begin(), keys.end(),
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

  std::string spelling(target);
  if (const auto index = FindFolder(target)) {
    spelling = folders_[*index];
  } else {
    folders_.push_back(spelling);
  }
  std::string key = spelling + ":" + std::string(name);
  table_.emplace(key, std::vector<std::string>());
  return Done(std::move(key));
}

MacroEdit MacroStore::RenameMacro(std::string_view key, std::string_view newName) {
  std::vector<std::string>* lines = Find(key);
  if (lines == nullptr) return Refused(kNoMacroSelected);
  if (newName.empty()) return Refused(kNewMacroNameEmpty);
  if (!IsValidMacroName(newName)) return Refused(kNameCharactersRefused);
  if (newName == NameOf(key)) return Done(std::string(key));
  const std::string_view folder = FolderOf(key);
  if (FolderHasMacro(folder, newName)) return Refused(kMacroExists);

  std::string newKey = std::string(folder) + ":" + std::string(newName);
  std::vector<std::string> moved = std::move(*lines);
  table_.erase(std::string(key));
  table_.emplace(newKey, std::move(moved));
  return Done(std::move(newKey));
}

MacroEdit MacroStore::DeleteMacro(std::string_view key) {
  if (table_.erase(std::string(key)) == 0) return Refused(kNoMacroSelected);
  return Done({});
}

MacroEdit MacroStore::AddFolder(std::string_view name) {
  if (name.empty() || FindFolder(name)) return Refused(kFolderExists);
  if (!IsValidMacroName(name)) return Refused(kNameCharactersRefused);
  folders_.emplace_back(name);
  return Done({});
}

MacroEdit MacroStore::RenameFolder(std::string_view folder, std::string_view newName) {
  const std::optional<std::size_t> index = folder.empty() ? std::nullopt : FindFolder(folder);
  if (!index) return Refused(kNoFolderSelected);
  if (newName.empty()) return Refused(kNewFolderNameEmpty);
  if (!IsValidMacroName(newName)) return Refused(kNameCharactersRefused);
  for (std::size_t other = 0; other < folders_.size(); ++other) {
    if (other != *index && EqualsIgnoreCase(folders_[other], newName)) return Refused(kFolderExists);
  }

  // Keys that differ only in the case of their folder would meet under the new name.
  MacroTable moved;
  const std::vector<std::string> keys = MacroKeys(folders_[*index]);
  for (const std::string& key : keys) {
    const std::string newKey = std::string(newName) + ":" + std::string(NameOf(key));
    const bool takenOutside = Contains(newKey) && std::find(keys.begin(), keys.end(), newKey) == keys.end();
    if (takenOutside || !moved.emplace(newKey, table_[key]).second) return Refused(kFolderExists);
  }
  for (const std::string& key : keys) table_.erase(key);
  table_.merge(moved);
  folders_[*index] = std::string(newName);
  return Done({});
}

MacroEdit MacroStore::DeleteFolder(std::string_view folder) {
  const std::optional<std::size_t> index = folder.empty() ? std::nullopt : FindFolder(folder);
  if (!index) return Refused(kNoFolderSelected);
  for (const std::string& key : MacroKeys(folders_[*index])) table_.erase(key);
  folders_.erase(folders_.begin() + static_cast<std::ptrdiff_t>(*index));
  return Done({});
}

MacroEdit MacroStore::MoveMacro(std::string_view key, std::string_view targetFolder) {
  std::vector<std::string>* lines = Find(key);
  const std::optional<std::size_t> target = FindFolder(targetFolder);
  if (lines == nullptr || !target) return Refused({});
  const std::string& folder = folders_[*target];
  if (EqualsIgnoreCase(FolderOf(key), folder) || FolderHasMacro(folder, NameOf(key))) return Refused({});

  std::string newKey = folder + ":" + std::string(NameOf(key));
  std::vector<std::string> moved = std::move(*lines);
  table_.erase(std::string(key));
  table_.emplace(newKey, std::move(moved));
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

std::optional<std::size_t> MacroStore::FindFolder(std::string_view name) const {
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    if (EqualsIgnoreCase(folders_[i], name)) return i;
  }
  return std::nullopt;
}

bool MacroStore::FolderHasMacro(std::string_view folder, std::string_view name) const {
  return std::any_of(table_.begin(), table_.end(), [&](const auto& entry) {
    return NameOf(entry.first) == name && EqualsIgnoreCase(FolderOf(entry.first), folder);
  });
}

std::vector<std::string>* MacroStore::Find(std::string_view key) {
  const auto entry = table_.find(std::string(key));
  return entry == table_.end() ? nullptr : &entry->second;
}

}  // namespace tw
