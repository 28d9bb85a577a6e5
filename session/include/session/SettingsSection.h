// The keys of one section of a settings file, as a page reads them back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct SettingsEntry {
  std::string key;    // blanks removed
  std::string value;  // blanks removed, also inner ones
};

class SettingsSection {
 public:
  SettingsSection() = default;

  // Splits a section body at "=", CR and LF into alternating key and value tokens. A key left
  // without a value token (a truncated last line) is dropped.
  static SettingsSection Parse(std::string_view body);

  const std::vector<SettingsEntry>& Entries() const& { return entries_; }
  // Parse(...).Entries() in a range-for must not refer into the destroyed section.
  std::vector<SettingsEntry> Entries() && { return std::move(entries_); }

  // Value of the key, compared ignoring case. A key given twice yields its later value, as if
  // each line had been applied in turn.
  std::optional<std::string_view> Find(std::string_view key) const;

  // Find, converted: decimal (drop-down indexes, check boxes), hex byte (register bytes).
  std::optional<std::int32_t> Decimal(std::string_view key) const;
  std::optional<std::uint8_t> HexByte(std::string_view key) const;

 private:
  std::vector<SettingsEntry> entries_;
};

}  // namespace tw
