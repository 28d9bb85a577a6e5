/*
 * Implements KeyManagementLogic: the field and action tables, the shape the key data takes for
 * each key type, and the data each button sends. Perform first normalises all fields, then builds
 * a CommandData for the action and passes it to SendCommand. SendCommand routes through the page
 * command path on a serial line, and over PC/SC it logs the control answer itself. Login runs its
 * own two-step exchange through Exchange. The reader's 8-byte challenge is enciphered under the
 * login key and sent with a fresh random block. The login counts as proven only if the reader's
 * answer deciphers back to that block. Key material lives in SecretBytes, which wipes it on scope
 * exit.
 */
#include "pages/keymanagement/KeyManagementLogic.h"

#include <algorithm>

#include "pages/common/CommandData.h"
#include "readerlib/AsciiCase.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/ReaderApi.h"
#include "session/BuiltInDefaults.h"
#include "session/LogSink.h"
#include "session/TerminalPause.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

using Logic = KeyManagementLogic;

// These are the same titles the view gives its group boxes.
constexpr std::string_view kKeyDataGroup = "Key Data";
constexpr std::string_view kChangeGroup = "Change Key Type";
constexpr std::string_view kAccessGroup = "Access Rights";

// Each list field has length 0 and default "0", because it stores its item index as decimal text
// rather than hex.
constexpr std::array<FieldSpec, 11> kFields{{
    {Logic::kLoginKeyTypeKey, "", "Key T&ype", FieldKind::kHexEdit, 0, "0", {}},
    {Logic::kKeyTypeKey, "", "Key &Type", FieldKind::kHexEdit, 0, "0", {}},
    {Logic::kLoginKeyIndexKey, "", "Key &Index", FieldKind::kHexEdit, 2, "00", {}},
    {Logic::kLoginKeyKey, "", "&Login Key", FieldKind::kHexList, 32, {}, {}, false,
     DefaultId::kKeyManagementLoginKey, DefaultList::kKeyManagementLoginKey},
    {Logic::kKeyDataKey, kKeyDataGroup, "&Key", FieldKind::kHexEdit, 32, "00000000000000000000000000000000", {}},
    {Logic::kUserDataKey, kKeyDataGroup, "&User Data", FieldKind::kHexEdit, 20, "000000000000", {}},
    {Logic::kMydKeyTypeKey, kKeyDataGroup, "T&ype", FieldKind::kHexEdit, 0, "0", {}},
    {Logic::kChangeIndexKey, kChangeGroup, "I&ndex", FieldKind::kHexEdit, 2, "00", {}},
    {Logic::kNewKeyTypeKey, kChangeGroup, "Key Ty&pe", FieldKind::kHexEdit, 0, "0", {}},
    {Logic::kAccessIndexKey, kAccessGroup, "Inde&x", FieldKind::kHexEdit, 2, "00", {}},
    {Logic::kAccessDataKey, kAccessGroup, "&Data", FieldKind::kHexEdit, 4, "0000", {}},
}};

// Login and Logout share "ar", the code Login sends both its steps with, and are told apart by the
// first data byte (kLogoutStep versus kFirstStep and kSecondStep). Add and Delete share "uk" and
// differ only in the operation byte.
constexpr std::array<ActionSpec, 9> kActions{{
    {Logic::kLogin, "", "Login", "", "ar"},
    {Logic::kLogout, "", "Logout", "", "ar"},
    {Logic::kGetStatus, "", "Get Status", "", "it"},
    {Logic::kResetTable, "", "Reset Table", "", "rt"},
    {Logic::kAddKey, kKeyDataGroup, "Add/Upd Key", "", "uk"},
    {Logic::kDeleteKey, kKeyDataGroup, "Delete Key", "", "uk"},
    {Logic::kChangeType, kChangeGroup, "Change", "", "uc"},
    {Logic::kAccessRead, kAccessGroup, "Read", "", "ia"},
    {Logic::kAccessWrite, kAccessGroup, "Write", "", "ua"},
}};

// Indexed by KeyType: kMyDS takes 32 key digits and 12 user digits and enables the half list;
// kDesfire takes 32 and 20; kMifare takes 12 and 20.
constexpr std::array<Logic::KeyTypeShape, 3> kShapes{{
    {true, 32, 12, "UserPart(1) + ProjectID(3) + SectorID(1) + KeyType(1)"},
    {false, 32, 20, "Option(1) + UserPart(9)"},
    {false, 12, 20, "UserPart(10)"},
}};

constexpr std::uint8_t kLogoutStep = 0x00;
constexpr std::uint8_t kFirstStep = 0x01;
constexpr std::uint8_t kSecondStep = 0x02;
// For kMyDS keys KeyRecord adds the half index plus 1. For example, adding key B gives 0xA0 + 1 +
// 1 = 0xA2, and deleting key A gives 0x50 + 0 + 1 = 0x51.
constexpr std::uint8_t kAddOperation = 0xA0;
constexpr std::uint8_t kDeleteOperation = 0x50;
// The size in bytes of the DES block. The challenge, the random block, the proof and the reader's
// answer each have this size.
constexpr std::size_t kBlock = 8;
// A Mifare key is six bytes; the reader takes it as the first of 16.
constexpr std::string_view kMifareKeyPadding = "00000000000000000000";
// A key of 16 hex digits is 8 bytes (single DES), and one of 32 digits is 16 bytes (triple DES).
constexpr std::size_t kSingleDesDigits = 16;
constexpr std::size_t kTripleDesDigits = 32;

constexpr long kPcscUnknownError = 0x80100014L;  // SCARD_F_UNKNOWN_ERROR
constexpr long kPcscRemovedCard = 0x80100069L;   // SCARD_W_REMOVED_CARD
constexpr long kPcscNoCard = 0x8010000CL;        // SCARD_E_NO_SMARTCARD

// Key material that is wiped when it goes out of scope.
struct SecretBytes {
  std::vector<std::uint8_t> bytes;
  SecretBytes() = default;
  explicit SecretBytes(std::size_t size) : bytes(size) {}
  // The bytes are wiped before the vector frees them. Copying is deleted so that no second,
  // unwiped copy of a key can exist.
  ~SecretBytes() { SecureWipe(bytes.data(), bytes.size()); }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  std::uint8_t* data() { return bytes.data(); }
  std::size_t size() const { return bytes.size(); }
  int count() const { return static_cast<int>(bytes.size()); }
};

// The text converted pair by pair (an odd last digit is dropped).
void PairsOf(std::string_view text, SecretBytes& out) {
  // The output is cleared first, so a reused SecretBytes never keeps old bytes. For example, "ABC"
  // gives the single byte 0xAB.
  out.bytes.clear();
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.bytes.push_back(HexPairValue(text.substr(i, 2)));
}

// A key text of 16 digits is a single-DES key; anything longer a triple-DES one.
int EcbFlags(std::size_t digits) { return digits == kSingleDesDigits ? kCipherEcb : kCipherEcb | kCipherTripleDes; }

std::string PadKey(std::string_view hex) {
  // The key is padded on the left to 16 digits, or to 32 digits once it is longer than 16. For
  // example, 10 digits become 16 and 20 digits become 32.
  return HexInputRule::PadLeft(hex, hex.size() > kSingleDesDigits ? kTripleDesDigits : kSingleDesDigits);
}

bool IsListKey(std::string_view key) {
  // The comparison is case-sensitive and meant for a FieldSpec's own key. ListItems, by contrast,
  // ignores case.
  return key == Logic::kLoginKeyTypeKey || key == Logic::kKeyTypeKey || key == Logic::kMydKeyTypeKey ||
         key == Logic::kNewKeyTypeKey;
}

// Maps a nonzero PC/SC status to the log text. Every status other than the three named ones gets
// the generic text.
std::string_view PcscFailureText(long status) {
  if (status == kPcscUnknownError) return "PC/SC Error: Unknown command!";
  if (status == kPcscRemovedCard || status == kPcscNoCard) return "PC/SC Error: No card on reader!";
  return "PC/SC Error: Unable to send command!";
}

}  // namespace

const Logic::KeyTypeShape& KeyManagementLogic::ShapeOf(std::size_t keyType) {
  // The index is clamped, so any keyType of 2 or more uses the last shape and the table is never
  // overrun.
  return kShapes[std::min(keyType, kShapes.size() - 1)];
}

KeyManagementLogic::KeyManagementLogic(PageContext& context)
    : CardPageLogic(context, PageId::kKeyManagement, kFields, kActions) {}

std::span<const std::string_view> KeyManagementLogic::ListItems(std::string_view key) {
  if (EqualsIgnoreCase(key, kMydKeyTypeKey)) return kHalfItems;
  for (std::string_view list : {kLoginKeyTypeKey, kKeyTypeKey, kNewKeyTypeKey}) {
    if (EqualsIgnoreCase(key, list)) return kKeyTypeItems;
  }
  return {};
}

std::size_t KeyManagementLogic::ListIndex(std::string_view key) const {
  const std::string& text = Field(key);
  const std::size_t items = ListItems(key).size();
  // Only a single decimal digit below the item count is accepted. For KeyType, "2" gives 2, while
  // "3", "10" and "" all give 0.
  if (text.size() != 1 || text[0] < '0' || static_cast<std::size_t>(text[0] - '0') >= items) return 0;
  return static_cast<std::size_t>(text[0] - '0');
}

bool KeyManagementLogic::SetField(std::string_view key, std::string_view text) {
  const FieldSpec* field = FindField(key);
  if (field == nullptr) return false;
  if (!IsListKey(field->key)) return CardPageLogic::SetField(field->key, text);
  // A list is chosen by its item (any case) or its index.
  const std::span<const std::string_view> items = ListItems(field->key);
  // items.size() marks "nothing matched yet".
  std::size_t index = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items match case-insensitively, so for example "desfire" chooses index 1 of kKeyTypeItems.
    if (EqualsIgnoreCase(items[i], text)) index = i;
  }
  // The digit form is tried only when no item text matched. Its range is checked on the next line,
  // so "7" for a three-item list fails.
  if (index == items.size() && text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    index = static_cast<std::size_t>(text[0] - '0');
  }
  // An invalid choice leaves the stored field unchanged and returns false.
  if (index >= items.size()) return false;
  CardPageLogic::SetField(field->key, std::to_string(index));
  // Only a change of KeyType reshapes the key and user data to the new type's limits. The other
  // lists just store their index.
  if (field->key == kKeyTypeKey) {
    const std::string key = Field(kKeyDataKey);
    const std::string user = Field(kUserDataKey);
    if (index == kMifare) {
      // kMifare keeps the leftmost 12 digits. For example, a 32-digit key is cut to its first 12.
      CardPageLogic::SetField(kKeyDataKey, key.substr(0, ShapeOf(kMifare).keyLimit));
    } else {
      // The other types pad the key on the left to 32 digits. The key is not cut, because their
      // limit is the longest any type uses.
      CardPageLogic::SetField(kKeyDataKey, HexInputRule::PadLeft(key, ShapeOf(index).keyLimit));
    }
    const std::size_t userLimit = ShapeOf(index).userLimit;
    if (user.size() > userLimit) {
      // User data longer than the new limit keeps its rightmost digits. For example, 20 digits cut
      // to the 12 of kMyDS keep their last 12; shorter user data is padded on the left.
      CardPageLogic::SetField(kUserDataKey, user.substr(user.size() - userLimit));
    } else {
      CardPageLogic::SetField(kUserDataKey, HexInputRule::PadLeft(user, userLimit));
    }
  }
  return true;
}

std::size_t KeyManagementLogic::Limit(std::string_view key) const {
  // The key and user-data limits follow the KeyType currently stored, not the FieldSpec's
  // maxLength.
  if (EqualsIgnoreCase(key, kKeyDataKey)) return ShapeOf(ListIndex(kKeyTypeKey)).keyLimit;
  if (EqualsIgnoreCase(key, kUserDataKey)) return ShapeOf(ListIndex(kKeyTypeKey)).userLimit;
  const FieldSpec* field = FindField(key);
  // An unknown key gets 0, which Normalised treats as "no limit".
  return field != nullptr ? field->maxLength : 0;
}

std::string KeyManagementLogic::UserDataLayout() const {
  return std::string(kUserDataPrefix) + std::string(ShapeOf(ListIndex(kKeyTypeKey)).layout);
}

bool KeyManagementLogic::FieldEnabled(std::string_view key) const {
  if (EqualsIgnoreCase(key, kMydKeyTypeKey)) return ShapeOf(ListIndex(kKeyTypeKey)).halfEnabled;
  return true;
}

std::string KeyManagementLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  // List fields keep their text here, because SetField validates them against their items.
  if (IsListKey(field.key)) return std::string(text);
  // What the field shows of a text from a file or the command line: hex digits in upper case,
  // no more than the field takes.
  std::string hex = HexInputRule::Filter(text, 0).text;
  const std::size_t limit = Limit(field.key);
  // Excess digits are cut from the right, so the leading digits survive.
  if (limit > 0 && hex.size() > limit) hex.resize(limit);
  // The login key is always padded to 16 or 32 digits, the lengths EcbFlags tells apart.
  if (field.key == kLoginKeyKey) return PadKey(hex);
  if (field.key == kKeyDataKey) {
    // A kMifare key is padded to its 12 digits. Other key types go through PadKey, so a short key
    // becomes a 16-digit single-DES key.
    if (ListIndex(kKeyTypeKey) == kMifare) return HexInputRule::PadLeft(hex, ShapeOf(kMifare).keyLimit);
    return PadKey(hex);
  }
  // Other hex fields are padded on the left to their limit. For example, an index "5" becomes
  // "05".
  return HexInputRule::PadLeft(hex, limit);
}

std::string KeyManagementLogic::ConnectionDisabledReason(const ActionSpec&) const {
  ReaderConnection& connection = Connection();
  // An empty return enables the actions, and any text is the reason they are disabled.
  if (!connection.IsOpen()) return "no reader is open";
  const FirmwareFamily family = connection.FamilyCode();
  if (family != FirmwareFamily::Plenivox10 && family != FirmwareFamily::Plenivox1) {
    return "the Key Man. page needs a reader with a Plenivox 1 firmware";
  }
  return {};
}

// Every device type other than kDeviceSerial is treated as PC/SC.
bool KeyManagementLogic::IsPcsc() const { return Connection().DeviceType() != kDeviceSerial; }

// ASCII framing is used only on a serial line whose connection is in ASCII mode.
bool KeyManagementLogic::Ascii() const { return !IsPcsc() && Connection().IsAscii(); }

void KeyManagementLogic::NormaliseAll() {
  for (const FieldSpec& field : Fields()) LeaveField(field.key);
}

ActionResult KeyManagementLogic::Perform(const ActionSpec& action, PageQuestions&) {
  NormaliseAll();
  // On the wire the key type is the list index plus 1. For example, DESFire at index 1 is sent as
  // 2.
  const auto type = static_cast<std::uint8_t>(ListIndex(kKeyTypeKey) + 1);
  CommandData data(Ascii());
  if (action.name == kLogin) {
    Login();
    return ActionResult::kDone;
  }
  if (action.name == kLogout) {
    // Reset Table matches none of these branches, so it sends its command with no data bytes.
    data.Byte(kLogoutStep);
  } else if (action.name == kGetStatus) {
    data.Byte(type);
  } else if (action.name == kAddKey || action.name == kDeleteKey) {
    data = KeyRecord(action.name == kAddKey, Ascii());
  } else if (action.name == kChangeType) {
    // The data is: key type, change index, then the new type's index plus 1.
    data.Byte(type).ByteField(Text(kChangeIndexKey)).Byte(static_cast<std::uint8_t>(ListIndex(kNewKeyTypeKey) + 1));
  } else if (action.name == kAccessRead) {
    data.Byte(type).ByteField(Text(kAccessIndexKey));
  } else if (action.name == kAccessWrite) {
    data.Byte(type).ByteField(Text(kAccessIndexKey));
    // ASCII framing sends the access digits as text. Binary framing splits the hex value
    // big-endian, so "1234" is sent as 0x12 then 0x34.
    if (data.IsAscii()) {
      data.HexText(Text(kAccessDataKey));
    } else {
      const std::uint32_t rights = HexValue(Text(kAccessDataKey));
      data.Byte(static_cast<std::uint8_t>(rights >> 8 & 0xFF)).Byte(static_cast<std::uint8_t>(rights & 0xFF));
    }
  }
  SendCommand(action.command, data);
  return ActionResult::kDone;
}

CommandData KeyManagementLogic::KeyRecord(bool adding, bool ascii) const {
  const std::size_t keyType = ListIndex(kKeyTypeKey);
  const bool myd = keyType == kMyDS;
  std::uint8_t operation = adding ? kAddOperation : kDeleteOperation;
  // For kMyDS keys the operation byte also carries the chosen half: A adds 1 and B adds 2.
  if (myd) operation = static_cast<std::uint8_t>(operation + ListIndex(kMydKeyTypeKey) + 1);

  const std::string& loginText = Text(kLoginKeyKey);
  SecretBytes login;
  PairsOf(loginText, login);
  std::string valueText = Text(kKeyDataKey);
  // A 12-digit kMifare key plus 20 zero digits makes 32 digits, which is 16 bytes.
  if (keyType == kMifare) valueText += kMifareKeyPadding;
  SecretBytes value;
  PairsOf(valueText, value);
  // The padded text copy is wiped as soon as it has been converted to bytes.
  SecureWipe(valueText.data(), valueText.size());

  // The key's check value: the first two bytes of a zero block enciphered under the key.
  std::array<std::uint8_t, kBlock> check{};
  // The flags come from the unpadded key text. Any length other than 16 digits, including a
  // 12-digit kMifare key, selects triple DES over the 16 value bytes.
  CipherForward(EcbFlags(Text(kKeyDataKey).size()), value.bytes, check.data(), kBlock, check.data());
  // The key under the login key: my-d S keys block by block, the others chained.
  int flags = EcbFlags(loginText.size());
  // Only kMyDS keeps the ECB flag. The other types keep just the triple-DES bit, if it is set.
  if (!myd) flags &= ~kCipherEcb;
  SecretBytes enciphered(value.size());
  CipherForward(flags, login.bytes, value.data(), value.count(), enciphered.data());

  CommandData data(ascii);
  // The record is: type + 1, operation, the user data as hex text, and for kMyDS two check bytes.
  // Only an add then appends the enciphered key, so a delete carries no key bytes.
  data.Byte(static_cast<std::uint8_t>(keyType + 1)).Byte(operation).HexText(Text(kUserDataKey));
  if (myd) data.Byte(check[0]).Byte(check[1]);
  if (adding) {
    for (std::uint8_t b : enciphered.bytes) data.Byte(b);
  }
  // check is a plain array, so it is wiped here. login, value and enciphered are wiped by their
  // destructors.
  SecureWipe(check.data(), check.size());
  return data;
}

void KeyManagementLogic::SendCommand(std::string_view code, const CommandData& data) {
  if (!IsPcsc()) {
    // On a serial line the answer is left to the Terminal's poll, as the header describes.
    SendPageCommand(Context(), code, data);
    return;
  }
  std::vector<std::uint8_t> answer(kPcscAnswerSize);
  std::size_t length = answer.size();
  // length goes in as the buffer size and comes back as the number of answer bytes.
  const long status = Connection().PcscControl(code, data.Bytes(), answer, length);
  LogSink& log = Context().Log();
  if (status != 0) {
    log.AppendLog(PcscFailureText(status), kLogRed);
  } else if (length == 0) {
    log.AppendLog("PC/SC Warning: No data returned!", kLogRed);
  } else {
    // The logged span is capped at the buffer size even if the reported length is larger.
    log.AppendLog(std::span<const std::uint8_t>(answer.data(), std::min(length, answer.size())), kLogGrey);
  }
}

std::vector<std::uint8_t> KeyManagementLogic::Exchange(std::string_view code, const CommandData& data) {
  ReaderConnection& connection = Connection();
  std::vector<std::uint8_t> bytes;
  if (IsPcsc()) {
    std::vector<std::uint8_t> answer(kPcscAnswerSize);
    std::size_t length = answer.size();
    // A nonzero status leaves bytes empty, which Login reads as no answer.
    if (connection.PcscControl(code, data.Bytes(), answer, length) == 0) {
      bytes.assign(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(std::min(length, answer.size())));
    }
    return bytes;
  }
  // A command that does not fit returns no bytes, so the login stops at its challenge check.
  if (!CommandFits(Context(), code, data)) return bytes;
  // The answers are the page's own: the Terminal's poll must not take them.
  TerminalPause pause(Context().Terminal());
  connection.SetReceiveMode(kReceiveNormal);
  DataBuffer answer{};
  connection.Transceive(code, data.Build(), answer);
  connection.SetReceiveMode(kReceiveCollect);
  if (connection.IsAscii()) {
    const std::string_view text = TextOf(answer);
    // An ASCII answer is read as hex pairs, and an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(HexPairValue(text.substr(i, 2)));
  } else {
    const auto counted = CountedOf(answer);
    bytes.assign(counted.begin(), counted.end());
  }
  return bytes;
}

void KeyManagementLogic::Login() {
  LogSink& log = Context().Log();
  const std::string& keyText = Text(kLoginKeyKey);
  const int flags = EcbFlags(keyText.size());
  SecretBytes key;
  PairsOf(keyText, key);

  CommandData first(Ascii());
  // The first step sends: step byte 1, the login key type + 1, and the login key index.
  first.Byte(kFirstStep).Byte(static_cast<std::uint8_t>(ListIndex(kLoginKeyTypeKey) + 1)).ByteField(Text(kLoginKeyIndexKey));
  SecretBytes challenge;
  challenge.bytes = Exchange("ar", first);
  // Any answer other than exactly 8 bytes, including an empty one, ends the login.
  if (challenge.size() != kBlock) {
    // Without the reader's challenge there is nothing to prove: no second step.
    log.AppendLog(kNoChallenge, kLogRed);
    log.AppendLog(kLoginFailed, kLogBlack);
    return;
  }
  SecretBytes own(kBlock);
  // Without random bytes the login stops with only the red note. No "X" is logged and the reader
  // is left after its first step.
  if (!RandomBytes(own.bytes)) {
    log.AppendLog(kNoRandom, kLogRed);
    return;
  }
  SecretBytes proof(kBlock);
  // The proof is the reader's challenge enciphered under the login key, with the DES width chosen
  // from the key text's length.
  CipherForward(flags, key.bytes, challenge.data(), challenge.count(), proof.data());

  CommandData second(Ascii());
  second.Byte(kSecondStep);
  // The second step sends 17 bytes: step byte 2, the page's own random block, then the proof.
  for (std::uint8_t b : own.bytes) second.Byte(b);
  for (std::uint8_t b : proof.bytes) second.Byte(b);
  SecretBytes answer;
  answer.bytes = Exchange("ar", second);
  bool proven = false;
  if (answer.size() == kBlock) {
    SecretBytes plain(kBlock);
    // The reader proves it holds the same key only if its answer deciphers to exactly the random
    // block the page sent.
    CipherBackward(flags, key.bytes, answer.data(), answer.count(), plain.data());
    proven = plain.bytes == own.bytes;
  }
  log.AppendLog(proven ? kLoggedIn : kLoginFailed, kLogBlack);
}

}  // namespace tw
