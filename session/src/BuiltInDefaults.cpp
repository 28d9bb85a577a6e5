/*
 * Holds the hexadecimal default values: the built-in ones, overridden by an optional user defaults
 * file. The constructor fills each slot from kDefaultEntries, Read replaces slots from the file's
 * [Defaults] lines, and Refresh then rebuilds the list views. BuiltInDefaults loads one shared
 * table on first use and prints its warnings once.
 */
#include "session/BuiltInDefaults.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "readerlib/AsciiCase.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/InputFile.h"

namespace tw {

namespace {

constexpr std::size_t Index(DefaultId id) { return static_cast<std::size_t>(id); }

// CR is trimmed too, so that lines of a CRLF file, which are split at LF only, lose their line
// end.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsHexText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

const DefaultEntry* EntryNamed(std::string_view name) {
  for (const DefaultEntry& entry : kDefaultEntries) {
    if (EqualsIgnoreCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

// An otherDigits of 0 means that the entry accepts only one length.
bool HasDigitsOf(const DefaultEntry& entry, std::size_t digits) {
  return digits == entry.digits || (entry.otherDigits != 0 && digits == entry.otherDigits);
}

std::string DigitsWanted(const DefaultEntry& entry) {
  std::string text = std::to_string(entry.digits);
  if (entry.otherDigits != 0) text += " or " + std::to_string(entry.otherDigits);
  return text + " hexadecimal digits";
}

}  // namespace

DefaultsTable::DefaultsTable() {
  for (const DefaultEntry& entry : kDefaultEntries) values_[Index(entry.id)] = std::string(entry.builtIn);
  Refresh();
}

// Refresh must follow Read: the list views point into values_, whose strings Read may reassign and
// so reallocate.
DefaultsTable::DefaultsTable(const std::string& path, std::vector<std::string>& warnings) : DefaultsTable() {
  Read(path, warnings);
  Refresh();
}

DefaultsTable::~DefaultsTable() {
  for (std::string& value : values_) SecureWipe(value.data(), value.size());
}

// Ids at or beyond kCount give an empty view instead of indexing past the array.
std::string_view DefaultsTable::Value(DefaultId id) const {
  return id < DefaultId::kCount ? std::string_view(values_[Index(id)]) : std::string_view();
}

void DefaultsTable::Refresh() {
  loginKeys_ = {values_[Index(DefaultId::kMifareLoginKey1)], values_[Index(DefaultId::kMifareLoginKey2)],
                values_[Index(DefaultId::kMifareLoginKey3)]};
  keyManagementLoginKey_ = {values_[Index(DefaultId::kKeyManagementLoginKey)]};
}

std::span<const std::string_view> DefaultsTable::List(DefaultList list) const {
  switch (list) {
    case DefaultList::kMifareLoginKeys: return loginKeys_;
    case DefaultList::kKeyManagementLoginKey: return keyManagementLoginKey_;
    case DefaultList::kNone: break;
  }
  return {};
}

// A missing file (ENOENT) adds no warning. Any other failure to read it adds one warning, ending
// in a full stop, and keeps every built-in value.
void DefaultsTable::Read(const std::string& path, std::vector<std::string>& warnings) {
  if (path.empty()) return;
  InputFile file = ReadInputFile(path, kDefaultsFileMaxSize);
  if (!file.ok()) {
    if (!(file.status == InputFile::Status::kCannotOpen && file.error == ENOENT)) {
      std::string problem = InputFileProblem(file, path, "defaults file");
      if (!problem.ends_with('.')) problem += '.';
      warnings.push_back(problem + " The built-in defaults are used.");
    }
    return;
  }
  const std::string where = "Defaults file " + path + ", line ";
  // Starts true, so that Name = Value lines before any header count as defaults.
  bool inDefaults = true;
  std::size_t lineNumber = 0;
  std::string_view rest = file.bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trimmed(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string at = where + std::to_string(lineNumber) + ": ";
    // Any other header switches reading off until a later [Defaults] header switches it on again,
    // and each such header adds a warning.
    if (line.front() == '[') {
      inDefaults = EqualsIgnoreCase(line, "[Defaults]");
      if (!inDefaults) warnings.push_back(at + "only a [Defaults] section is read; the lines below it are ignored.");
      continue;
    }
    if (!inDefaults) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      warnings.push_back(at + "not a \"Name = Value\" line; ignored.");
      continue;
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const DefaultEntry* entry = EntryNamed(name);
    if (entry == nullptr) {
      warnings.push_back(at + "unknown name \"" + std::string(name) + "\"; ignored.");
      continue;
    }
    // The value itself is not repeated: it may be a key.
    if (!IsHexText(value) || !HasDigitsOf(*entry, value.size())) {
      warnings.push_back(at + std::string(entry->name) + " needs " + DigitsWanted(*entry) +
                         "; the value is ignored and the built-in one kept.");
      continue;
    }
    std::string& slot = values_[Index(entry->id)];
    // The old value is wiped first, so that its bytes do not stay behind if assign moves the
    // string to a new buffer. Values are stored in upper case, so "0a" becomes "0A".
    SecureWipe(slot.data(), slot.size());
    slot.assign(value);
    for (char& c : slot) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  SecureWipe(file.bytes.data(), file.bytes.size());
}

std::string DefaultsFilePath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  // Only absolute folders count. With neither variable usable the path is empty, Read loads
  // nothing and the built-in values stay. XDG_CONFIG_HOME=/cfg gives /cfg/tagwright/defaults.ini.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  return folder + "/tagwright/defaults.ini";
}

const DefaultsTable& BuiltInDefaults() {
  struct Loaded {
    // warnings is declared before table, so it is constructed first and the table's constructor
    // can append to it.
    std::vector<std::string> warnings;
    DefaultsTable table;
    Loaded() : table(DefaultsFilePath(), warnings) {
      for (const std::string& warning : warnings) std::cerr << "tagwright: " << warning << '\n';
    }
  };
  // A function-local static: the file is read and its warnings are printed once, on the first
  // call.
  static const Loaded loaded;
  return loaded.table;
}

}  // namespace tw
