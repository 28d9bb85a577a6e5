// The "Wiegand" page without its widgets: reads and writes a Wiegand administration card, a
// Mifare sector whose first blocks hold a header (the instruction for the Wiegand reader), the
// reader's user settings and its administration settings.
//
// Drop-down lists hold the index of their selection as decimal text ("0", "1", "2"), as the
// settings file stores them; a list also takes one of its items by name (any case), which
// leaving the field turns into its index.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"
#include "readerlib/DataBuffer.h"

namespace tw {

class WiegandLogic final : public CardPageLogic {
 public:
  // Keys in the order of the settings section.
  static constexpr std::string_view kOperationKey = "Operation";
  static constexpr std::string_view kVersionKey = "Version";
  static constexpr std::string_view kUserActiveKey = "UserActive";
  static constexpr std::string_view kAdminActiveKey = "AdminActive";
  static constexpr std::string_view kUserKeyKey = "UserKey";
  static constexpr std::string_view kUserKeyTypeKey = "UserKeyType";
  static constexpr std::string_view kUserSectorKey = "UserSector";
  static constexpr std::string_view kUserBlockKey = "UserPage";
  static constexpr std::string_view kUserBitsKey = "UserBits";
  static constexpr std::string_view kUserStartKey = "UserStart";
  static constexpr std::string_view kBeepKey = "Beep";
  static constexpr std::string_view kModeKey = "Mode";
  static constexpr std::string_view kAdminKeyKey = "AdminKey";
  static constexpr std::string_view kAdminKeyTypeKey = "AdminKeyType";
  static constexpr std::string_view kAdminSectorKey = "AdminSector";
  static constexpr std::string_view kLoginSectorKey = "LoginSector";
  static constexpr std::string_view kLoginKeyTypeKey = "LoginKeyType";
  static constexpr std::string_view kLoginKeyKey = "LoginKey";

  // List indexes.
  enum Operation : int { kGetVersion = 0, kResetToDefault = 1, kUpdateSettings = 2 };
  enum Beep : int { kBeepOff = 0, kBeepOn = 1, kBeepErrorIgnored = 2 };

  explicit WiegandLogic(PageContext& context);

  // True for a drop-down list (its text is the index of its selection).
  static bool IsList(std::string_view key);
  // The items of a drop-down list, in list order; empty for other fields.
  static std::span<const std::string_view> ListItems(std::string_view key);

  // The Mode list takes a choice only with layout version 01.
  bool FieldEnabled(std::string_view key) const override;
  // True when the last Run filled fields from a card (a header was found).
  bool FilledFields() const override { return filled_; }

  // An index outside its list (or a text that is no item) falls back to the list's default.
  void LoadSection(const SettingsSection& section) override;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ExtraDisabledReason(const ActionSpec& action) const override;

 private:
  // One 16-byte block of the card, or nothing when the answer is no block.
  using Block = std::array<std::uint8_t, 16>;

  void Read();
  void Write();
  // Reads block `block`, logging `label` and the answer; the block's bytes when the answer
  // has a block's length (a header in ASCII framing: its marker and code and version digits).
  std::optional<Block> ReadRecord(std::uint8_t block, std::string_view label, bool header);
  bool WriteRecord(std::uint8_t block, const Block& record);
  void ReadUserRecord(const Block& record);
  void ReadAdministrationRecord(const Block& record);
  // The key field's 6 bytes, its CRC, the key type byte: bytes 0..8 of both records.
  void PutKey(Block& record, std::string_view keyField, std::string_view keyTypeField) const;
  // Takes bytes 0..8 of a record into the key and key type fields, with their warnings.
  void TakeKey(const Block& record, std::string_view keyField, std::string_view keyTypeField,
               std::string_view keyTypeWarning);
  // The selection of a drop-down list.
  int Index(std::string_view key) const;
  void Select(std::string_view key, int index);
  void Log(std::string_view text, int colour);
  // The login sector's first block, in 8 bits.
  std::uint8_t FirstBlock() const;

  bool filled_ = false;
};

}  // namespace tw
