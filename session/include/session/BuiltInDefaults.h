// Built-in keys, PINs and presets: the values the program offers before the user types their
// own. One table holds them, so that they are found, reviewed and replaced in one place, and a
// user's defaults file ("$XDG_CONFIG_HOME/tagwright/defaults.ini") can replace any of them,
// for example with the keys of a site's own cards. Without the file the built-in values hold.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

enum class DefaultId {
  kBootloaderPin,    // offered by the "Enter PIN Code" dialog
  kMifareLoginKey1,  // the login key field's text and the first of its list
  kMifareLoginKey2,
  kMifareLoginKey3,
  kWiegandUserKey,   // the Wiegand page's user and administration keys
  kWiegandAdminKey,
  kDesToolKey,       // the example key in the DES tool's key list
  kKeyManagementLoginKey,  // the Key management page's login key and its list
  kCount,
  kNone = kCount,    // a field whose initial text is its own
};

struct DefaultEntry {
  DefaultId id;
  std::string_view name;  // the key in the defaults file
  std::string_view builtIn;
  // Hexadecimal digits a value must have: one of the two (the second 0 when only one fits).
  std::size_t digits;
  std::size_t otherDigits;
};

inline constexpr std::array<DefaultEntry, static_cast<std::size_t>(DefaultId::kCount)> kDefaultEntries{{
    {DefaultId::kBootloaderPin, "BootloaderPin", "5C3E91A7", 8, 0},
    {DefaultId::kMifareLoginKey1, "MifareLoginKey1", "5D2E91C7A03F", 12, 0},
    {DefaultId::kMifareLoginKey2, "MifareLoginKey2", "8B47E0D2196C", 12, 0},
    {DefaultId::kMifareLoginKey3, "MifareLoginKey3", "6A0F3DB5C28E", 12, 0},
    {DefaultId::kWiegandUserKey, "WiegandUserKey", "6A0F3DB5C28E", 12, 0},
    {DefaultId::kWiegandAdminKey, "WiegandAdminKey", "6A0F3DB5C28E", 12, 0},
    {DefaultId::kDesToolKey, "DesToolKey", "7B2E05C9A1D4386F0E5A92C7B13D684E", 16, 32},
    {DefaultId::kKeyManagementLoginKey, "KeyManagementLoginKey", "7B2E05C9A1D4386F0E5A92C7B13D684E", 32, 16},
}};

// Lists a field can take from the table.
enum class DefaultList {
  kNone,
  kMifareLoginKeys,        // the card pages' three login keys
  kKeyManagementLoginKey,  // the Key management page's one login key
};

// A defaults file is a few lines; anything larger was not meant as one.
inline constexpr std::size_t kDefaultsFileMaxSize = 16 * 1024;

// The table's values: the built-in ones, each replaced by a valid line of a defaults file.
// Values are handed out as views into the table, so it is neither copied nor moved.
class DefaultsTable {
 public:
  DefaultsTable();
  // The built-in values, then the file at `path` over them. A missing file is the ordinary
  // case and says nothing. A file that cannot be read (not a regular file, too large, no
  // permission) and every line that does not give a known name a valid value add a warning
  // and change nothing: a malformed value is never used.
  //
  // The file: "Name = Value" lines (name case ignored, blanks around both removed), an
  // optional "[Defaults]" header, comments from "#" or ";" at the start of a line. Values are
  // hexadecimal digits only, of the entry's length; they are taken in upper case. A name
  // given twice takes the later value.
  DefaultsTable(const std::string& path, std::vector<std::string>& warnings);
  DefaultsTable(const DefaultsTable&) = delete;
  DefaultsTable& operator=(const DefaultsTable&) = delete;
  ~DefaultsTable();

  std::string_view Value(DefaultId id) const;
  // The entries of a list, as views into the table; empty for kNone.
  std::span<const std::string_view> List(DefaultList list) const;

 private:
  void Read(const std::string& path, std::vector<std::string>& warnings);
  void Refresh();

  std::array<std::string, kDefaultEntries.size()> values_;
  std::array<std::string_view, 3> loginKeys_;
  std::array<std::string_view, 1> keyManagementLoginKey_;
};

// "$XDG_CONFIG_HOME/tagwright/defaults.ini"; with XDG_CONFIG_HOME unset, empty or relative,
// "$HOME/.config/tagwright/defaults.ini"; empty when neither names a folder.
std::string DefaultsFilePath();

// The process's table: the defaults file is read once, at the first call, and its warnings
// are written to standard error then.
const DefaultsTable& BuiltInDefaults();

// The bootloader PIN the "Enter PIN Code" dialog starts with.
inline std::string_view BootloaderPinPreset() { return BuiltInDefaults().Value(DefaultId::kBootloaderPin); }

}  // namespace tw
