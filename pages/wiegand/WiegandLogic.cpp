#include "pages/wiegand/WiegandLogic.h"

#include <algorithm>

#include "pages/common/CommandData.h"
#include "pages/common/MifareLogin.h"
#include "readerlib/AsciiCase.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/ReaderApi.h"
#include "session/SettingsSection.h"
#include "session/TerminalPause.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

constexpr std::string_view kCardGroup = "Wiegand Administration Card";
constexpr std::string_view kUserGroup = "&User Settings";
constexpr std::string_view kAdminGroup = "&Administration Settings";

constexpr std::array<std::string_view, 3> kOperationItems{"Get Version", "Reset to Default",
                                                          "Update Settings"};
constexpr std::array<std::string_view, 2> kVersionItems{"00", "01"};
constexpr std::array<std::string_view, 2> kKeyTypeListItems{"A", "B"};
constexpr std::array<std::string_view, 3> kBeepItems{"Off", "On", "Error ignored"};
constexpr std::array<std::string_view, 3> kModeItems{"Wiegand", "UID", "HID Data"};

using W = WiegandLogic;

// Lists are kHexEdit fields of one character holding the index; their items are kept in the
// spec for the view and the command line.
constexpr std::array<FieldSpec, 18> kFields{{
    {W::kOperationKey, kCardGroup, "&Operation", FieldKind::kHexEdit, 1, "2", kOperationItems},
    {W::kVersionKey, kCardGroup, "&Version", FieldKind::kHexEdit, 1, "0", kVersionItems},
    {W::kUserActiveKey, kCardGroup, "&User Settings", FieldKind::kCheck, 0, "1", {}},
    {W::kAdminActiveKey, kCardGroup, "&Administration Settings", FieldKind::kCheck, 0, "1", {}},
    {W::kUserKeyKey, kUserGroup, "Key", FieldKind::kHexEdit, 12, {}, {}, false, DefaultId::kWiegandUserKey},
    {W::kUserKeyTypeKey, kUserGroup, "Key type", FieldKind::kHexEdit, 1, "0", kKeyTypeListItems},
    {W::kUserSectorKey, kUserGroup, "Sector", FieldKind::kHexEdit, 2, "00", {}},
    {W::kUserBlockKey, kUserGroup, "Block", FieldKind::kHexEdit, 2, "00", {}},
    {W::kUserBitsKey, kUserGroup, "Bits", FieldKind::kHexEdit, 2, "28", {}},
    {W::kUserStartKey, kUserGroup, "Start", FieldKind::kHexEdit, 2, "00", {}},
    {W::kBeepKey, kUserGroup, "Beep", FieldKind::kHexEdit, 1, "0", kBeepItems},
    {W::kModeKey, kUserGroup, "Mode", FieldKind::kHexEdit, 1, "0", kModeItems},
    {W::kAdminKeyKey, kAdminGroup, "Key", FieldKind::kHexEdit, 12, {}, {}, false, DefaultId::kWiegandAdminKey},
    {W::kAdminKeyTypeKey, kAdminGroup, "Key type", FieldKind::kHexEdit, 1, "0", kKeyTypeListItems},
    {W::kAdminSectorKey, kAdminGroup, "Sector", FieldKind::kHexEdit, 2, "01", {}},
    {W::kLoginSectorKey, kLoginGroup, "&Sector", FieldKind::kHexEdit, 2, "01", {}},
    {W::kLoginKeyTypeKey, kLoginGroup, "&Type", FieldKind::kHexList, 2, "AA", kKeyTypeItems},
    {W::kLoginKeyKey, kLoginGroup, "&Key", FieldKind::kHexList, 12, {}, {}, false, DefaultId::kMifareLoginKey1, DefaultList::kMifareLoginKeys},
}};

constexpr std::string_view kRead = "read";
constexpr std::string_view kWrite = "write";

constexpr std::array<ActionSpec, 3> kActions{{
    // Enabled by the page's own rule (ExtraDisabledReason); "select" is what login sends first.
    {"login", kLoginGroup, "Login", "Select and login into a sector of a ISO14443A card.", "select"},
    {kRead, kCardGroup, "Read", "Reads a wiegand administration card. (minimum requirement: v0.6)",
     "read block"},
    {kWrite, kCardGroup, "Write", "Writes a wiegand administration card. (generated: v0.6)",
     "write block"},
}};

constexpr std::uint8_t kMarker = 0xA5;
constexpr std::string_view kAsciiMarker = "A5A5A5";
constexpr std::uint8_t kCodeUpdateSettings = 0x10;
constexpr std::uint8_t kCodeResetToDefault = 0x40;
constexpr std::uint8_t kUserRecordPresent = 0x01;
constexpr std::uint8_t kAdminRecordPresent = 0x04;
constexpr std::uint8_t kBothRecordsPresent = kUserRecordPresent | kAdminRecordPresent;
// Beep bytes on the card, by Beep list index.
constexpr std::array<std::uint8_t, 3> kBeepBytes{0x01, 0x00, 0x10};
constexpr int kLastMode = 2;
constexpr unsigned kMaxOutputBits = 128;

constexpr std::string_view kIllegalCode = "Warning: Illegal command code found!";
constexpr std::string_view kIllegalVersion = "Warning: Illegal version found!";
constexpr std::string_view kNoCard = "No Wiegand Administration card found!";
constexpr std::string_view kWrongCrc = "Warning: Wrong CRC detected!";

const FieldSpec* ListSpec(std::string_view key) {
  for (const FieldSpec& field : kFields) {
    if (!field.items.empty() && field.kind == FieldKind::kHexEdit && EqualsIgnoreCase(field.key, key)) {
      return &field;
    }
  }
  return nullptr;
}

// The list index a text stands for: an index in range, or an item by name; -1 for neither.
int ListIndexOf(const FieldSpec& list, std::string_view text) {
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (EqualsIgnoreCase(list.items[i], text)) return static_cast<int>(i);
  }
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    const int index = text[0] - '0';
    if (static_cast<std::size_t>(index) < list.items.size()) return index;
  }
  return -1;
}

// A hex field of `digits` characters as bytes, padded on the left as leaving the field pads it
// (an empty field gives zeros).
void PutHex(std::uint8_t* out, std::string_view text, std::size_t digits) {
  const std::string padded = HexInputRule::PadLeft(text, digits);
  const std::string_view tail = std::string_view(padded).substr(padded.size() - digits);
  for (std::size_t i = 0; i < digits / 2; ++i) out[i] = HexPairValue(tail.substr(2 * i, 2));
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

WiegandLogic::WiegandLogic(PageContext& context)
    : CardPageLogic(context, PageId::kWiegand, kFields, kActions) {}

bool WiegandLogic::IsList(std::string_view key) { return ListSpec(key) != nullptr; }

std::span<const std::string_view> WiegandLogic::ListItems(std::string_view key) {
  const FieldSpec* list = ListSpec(key);
  return list != nullptr ? list->items : std::span<const std::string_view>{};
}

bool WiegandLogic::FieldEnabled(std::string_view key) const {
  if (EqualsIgnoreCase(key, kModeKey)) return Text(kVersionKey) == "1";
  return true;
}

void WiegandLogic::LoadSection(const SettingsSection& section) {
  CardPageLogic::LoadSection(section);
  for (const FieldSpec& field : kFields) {
    if (IsList(field.key)) SetField(field.key, Normalised(field, Text(field.key)));
  }
}

std::string WiegandLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  if (const FieldSpec* list = ListSpec(field.key)) {
    const int index = ListIndexOf(*list, text);
    return index >= 0 ? std::to_string(index) : std::string(list->defaultText);
  }
  if (text.empty()) return {};
  if (field.key == kLoginSectorKey) return HexInputRule::PadLeft(Upper(text), 2);
  if (field.key == kLoginKeyTypeKey) return HexInputRule::PadLeft(Upper(text), 2);
  if (field.key == kLoginKeyKey) return NormalisedLoginField(tw::kLoginKeyKey, text);
  return HexInputRule::PadLeft(text, field.maxLength);
}

std::string WiegandLogic::ExtraDisabledReason(const ActionSpec&) const {
  const FirmwareFamily family = Connection().FamilyCode();
  if (Supports("use iso14443a") || family == FirmwareFamily::Mifare014 ||
      family == FirmwareFamily::Mifare1) {
    return {};
  }
  return "the open reader's firmware (" + Connection().VersionText() +
         ") neither spells \"use iso14443a\" nor is of the Mifare 0.14 or Mifare 1 family";
}

ActionResult WiegandLogic::Perform(const ActionSpec& action, PageQuestions&) {
  filled_ = false;
  if (action.name == kRead) {
    Read();
  } else if (action.name == kWrite) {
    Write();
  } else {
    SendMifareLogin(Context(), Text(kLoginSectorKey), Text(kLoginKeyTypeKey), Text(kLoginKeyKey));
  }
  return ActionResult::kDone;
}

int WiegandLogic::Index(std::string_view key) const {
  // A text set but not yet normalised counts as the list's default, never beyond the list.
  const FieldSpec* list = ListSpec(key);
  const int index = ListIndexOf(*list, Text(key));
  return index >= 0 ? index : ListIndexOf(*list, list->defaultText);
}

void WiegandLogic::Select(std::string_view key, int index) { SetField(key, std::to_string(index)); }

void WiegandLogic::Log(std::string_view text, int colour) { Context().Log().AppendLog(text, colour); }

std::uint8_t WiegandLogic::FirstBlock() const {
  return static_cast<std::uint8_t>(HexByteValue(Text(kLoginSectorKey)) * 4);
}

std::optional<WiegandLogic::Block> WiegandLogic::ReadRecord(std::uint8_t block, std::string_view label,
                                                            bool header) {
  ReaderConnection& connection = Connection();
  const bool ascii = connection.IsAscii();
  DataBuffer answer{};
  connection.Transceive("read block", CommandData(ascii).Byte(block).Build(), answer);
  Log(label, kLogBlue);
  Block bytes{};
  if (ascii) {
    const std::string_view text = TextOf(answer);
    Log(text, kLogBlack);
    // A block is 32 hex digits; a header is judged by its marker alone, but its command code and
    // version must be there to be read.
    if (header ? !(text.starts_with(kAsciiMarker) && text.size() >= 10) : text.size() != 32) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = HexPairValue(text.substr(std::min(2 * i, text.size())));
  } else {
    const std::span<const std::uint8_t> data = CountedOf(answer);
    Context().Log().AppendLog(data, kLogBlack);
    if (data.size() != bytes.size()) return std::nullopt;
    std::copy(data.begin(), data.end(), bytes.begin());
  }
  return bytes;
}

void WiegandLogic::TakeKey(const Block& record, std::string_view keyField,
                           std::string_view keyTypeField, std::string_view keyTypeWarning) {
  SetField(keyField, ToHex(std::span(record).first(6)));
  const std::uint16_t crc = CrcB(record.data(), 6);
  // Only a CRC wrong in both bytes is reported.
  if ((crc & 0xFF) != record[6] && (crc >> 8) != record[7]) Log(kWrongCrc, kLogRed);
  std::uint8_t keyType = record[8];
  if (keyType != 1 && keyType != 2) {
    Log(keyTypeWarning, kLogRed);
    keyType = 1;
  }
  Select(keyTypeField, keyType - 1);
}

void WiegandLogic::ReadUserRecord(const Block& record) {
  TakeKey(record, kUserKeyKey, kUserKeyTypeKey, "Warning: Wrong User Key type!");
  SetField(kUserSectorKey, HexByteText(record[9]));
  SetField(kUserBlockKey, HexByteText(record[10]));
  SetField(kUserBitsKey, HexByteText(record[11]));
  SetField(kUserStartKey, HexByteText(record[12]));
  if (unsigned{record[11]} + unsigned{record[12]} > kMaxOutputBits) {
    Log("Warning: Bits and Startpos are > 128!", kLogRed);
  }
  const auto beep = std::find(kBeepBytes.begin(), kBeepBytes.end(), record[13]);
  if (beep == kBeepBytes.end()) {
    Log("Warning: Wrong Beep value!", kLogRed);
    Select(kBeepKey, kBeepOff);
  } else {
    Select(kBeepKey, static_cast<int>(beep - kBeepBytes.begin()));
  }
  // The mode is evaluated for layout version 01 only; the Mode list follows the Version.
  if (Index(kVersionKey) == 1) {
    if (record[14] <= kLastMode) {
      Select(kModeKey, record[14]);
    } else {
      Log("Warning: Wrong Mode value!", kLogRed);
      Select(kModeKey, 0);
    }
  }
}

void WiegandLogic::ReadAdministrationRecord(const Block& record) {
  TakeKey(record, kAdminKeyKey, kAdminKeyTypeKey, "Warning: Wrong Administration Key type!");
  SetField(kAdminSectorKey, HexByteText(record[9]));
}

void WiegandLogic::Read() {
  ReaderConnection& connection = Connection();
  // The answers are the page's own: the Terminal's poll must not take them.
  TerminalPause pause(Context().Terminal());
  connection.SetReceiveMode(kReceiveNormal);
  const std::uint8_t first = FirstBlock();
  [&] {
    const std::optional<Block> header = ReadRecord(first, "Page 0:", true);
    if (!header || (*header)[0] != kMarker || (*header)[1] != kMarker || (*header)[2] != kMarker) {
      Log(kNoCard, kLogRed);
      return;
    }
    filled_ = true;
    const std::uint8_t code = (*header)[3];
    const std::uint8_t version = (*header)[4];
    if (version < kVersionItems.size()) {
      Select(kVersionKey, version);
    } else {
      // The list has no such entry: the card is read as layout 00, whose mode is not evaluated.
      Log(kIllegalVersion, kLogRed);
      Select(kVersionKey, 0);
    }
    if (code == 0) {
      Select(kOperationKey, kGetVersion);
      SetField(kUserActiveKey, "0");
      SetField(kAdminActiveKey, "0");
      return;
    }
    std::uint8_t command = code & 0xF0;
    if (command == kCodeResetToDefault) {
      Select(kOperationKey, kResetToDefault);
    } else {
      if (command != kCodeUpdateSettings) Log(kIllegalCode, kLogRed);
      command = kCodeUpdateSettings;
      Select(kOperationKey, kUpdateSettings);
    }
    std::uint8_t records = code & 0x0F;
    if (records != kUserRecordPresent && records != kAdminRecordPresent && records != kBothRecordsPresent) {
      Log(kIllegalCode, kLogRed);
      records = kBothRecordsPresent;
    }
    // A box the code does not name is left as it was.
    if ((records & kUserRecordPresent) != 0) SetField(kUserActiveKey, "1");
    if ((records & kAdminRecordPresent) != 0) SetField(kAdminActiveKey, "1");
    if (command != kCodeUpdateSettings) return;

    auto next = static_cast<std::uint8_t>(first + 1);
    if ((records & kUserRecordPresent) != 0) {
      const std::optional<Block> user = ReadRecord(next, "Page 1:", false);
      if (!user) {
        Log("Error reading User settings!", kLogRed);
        return;
      }
      ReadUserRecord(*user);
      next = static_cast<std::uint8_t>(next + 1);
    }
    if ((records & kAdminRecordPresent) != 0) {
      const std::optional<Block> admin = ReadRecord(next, "Page 2:", false);
      if (!admin) {
        Log("Error reading Administration settings!", kLogRed);
        return;
      }
      ReadAdministrationRecord(*admin);
    }
    Log("Wiegand Administration card successfully read!", kLogBlue);
  }();
  connection.SetReceiveMode(kReceiveCollect);
}

bool WiegandLogic::WriteRecord(std::uint8_t block, const Block& record) {
  ReaderConnection& connection = Connection();
  const bool ascii = connection.IsAscii();
  CommandData data(ascii);
  data.Byte(block);
  for (std::uint8_t byte : record) data.Byte(byte);
  DataBuffer answer{};
  connection.Transceive("write block", data.Build(), answer);
  // A one-character answer is the reader's refusal; no answer at all is no success either.
  if (ascii) return TextOf(answer).size() > 1;
  return answer[0] > 1;
}

void WiegandLogic::PutKey(Block& record, std::string_view keyField, std::string_view keyTypeField) const {
  PutHex(record.data(), Text(keyField), 12);
  const std::uint16_t crc = CrcB(record.data(), 6);
  record[6] = static_cast<std::uint8_t>(crc & 0xFF);
  record[7] = static_cast<std::uint8_t>(crc >> 8);
  record[8] = static_cast<std::uint8_t>(Index(keyTypeField) + 1);
}

void WiegandLogic::Write() {
  ReaderConnection& connection = Connection();
  TerminalPause pause(Context().Terminal());
  connection.SetReceiveMode(kReceiveNormal);
  const std::uint8_t first = FirstBlock();
  const bool user = Checked(kUserActiveKey);
  const bool admin = Checked(kAdminActiveKey);
  [&] {
    std::uint8_t code = 0;
    if (Index(kOperationKey) != kGetVersion) {
      code = Index(kOperationKey) == kResetToDefault ? kCodeResetToDefault : kCodeUpdateSettings;
      if (user) code |= kUserRecordPresent;
      if (admin) code |= kAdminRecordPresent;
    }
    const Block header{kMarker, kMarker, kMarker, code, static_cast<std::uint8_t>(Index(kVersionKey))};
    if (!WriteRecord(first, header)) {
      Log("Error writing Wiegand Administration card!", kLogRed);
      return;
    }
    // The records are written whenever their boxes are checked, whatever the operation.
    auto next = static_cast<std::uint8_t>(first + 1);
    if (user) {
      Block record{};
      PutKey(record, kUserKeyKey, kUserKeyTypeKey);
      PutHex(&record[9], Text(kUserSectorKey), 2);
      PutHex(&record[10], Text(kUserBlockKey), 2);
      PutHex(&record[11], Text(kUserBitsKey), 2);
      PutHex(&record[12], Text(kUserStartKey), 2);
      record[13] = kBeepBytes[static_cast<std::size_t>(Index(kBeepKey))];
      record[14] = static_cast<std::uint8_t>(Index(kModeKey));
      if (!WriteRecord(next, record)) {
        Log("Error writing User settings!", kLogRed);
        return;
      }
      next = static_cast<std::uint8_t>(next + 1);
    }
    if (admin) {
      Block record{};
      PutKey(record, kAdminKeyKey, kAdminKeyTypeKey);
      PutHex(&record[9], Text(kAdminSectorKey), 2);
      if (!WriteRecord(next, record)) {
        Log("Error writing Administration settings!", kLogRed);
        return;
      }
    }
    Log("Wiegand Administration card successfully written!", kLogBlue);
  }();
  connection.SetReceiveMode(kReceiveCollect);
}

}  // namespace tw
