#include "pages/myd/MyDLogic.h"

#include "pages/common/CommandData.h"
#include "readerlib/AsciiCase.h"
#include "readerlib/ReaderApi.h"
#include "session/LogSink.h"
#include "session/TerminalPause.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

constexpr std::string_view kAuthenticateGroup = "Authenticate";
constexpr std::string_view kCommandGroup = "Custom Command";

constexpr std::array<FieldSpec, 7> kFields{{
    {MyDLogic::kUidKey, "", "&UID", FieldKind::kHexEdit, 16, "", {}},
    {MyDLogic::kAddressedKey, "", "use &adressed mode. Only for ISO15693", FieldKind::kCheck, 0, "0", {}},
    {MyDLogic::kMacKey, kCommandGroup, "use &MAC", FieldKind::kCheck, 0, "0", {}},
    {MyDLogic::kAuthDataKey, kAuthenticateGroup, "&Data", FieldKind::kHexEdit, 24, "651714993642177226323897",
     {}},
    {MyDLogic::kCommandKey, kCommandGroup, "&Command", FieldKind::kHexEdit, 0, "1", {}},
    {MyDLogic::kBlockKey, kCommandGroup, "&Block", FieldKind::kHexEdit, 4, "2000", {}},
    {MyDLogic::kDataKey, kCommandGroup, "D&ata", FieldKind::kHexEdit, 20, "", {}},
}};

// The raw codes are not in the firmware's command table; enabling asks for "select", which
// every firmware of the page has, and then for the family.
constexpr std::array<ActionSpec, 2> kActions{{
    {MyDLogic::kAuthenticate, kAuthenticateGroup, "Authenticate", "Select and authenticate to a MyD-S card.",
     "select"},
    {MyDLogic::kSend, kCommandGroup, "Send", "Sends a MyD-S command and data to the MyD-S card.", "select"},
}};

constexpr std::string_view kRestrictedHint = "Data: data(4) + access(2)";
constexpr std::string_view kRestrictedMacHint = "Data: data(4)";
constexpr std::string_view kWriteHint = "Data: data(8) + access(2)";
constexpr std::string_view kWriteMacHint = "Data: data(8)";

constexpr std::array<MyDLogic::Command, 7> kCommands{{
    {"Halt", 0x50, "Data: None ... Only for ISO14443", "Data: None ... Only for ISO14443"},
    {"Read", 0x10, "Data: None", "Data: None"},
    {"Restricted Write", 0x00, kRestrictedHint, kRestrictedMacHint},
    {"Restricted Write and Reread", 0x20, kRestrictedHint, kRestrictedMacHint},
    {"Write", 0x30, kWriteHint, kWriteMacHint},
    {"Write and Reread", 0xB0, kWriteHint, kWriteMacHint},
    {"Write Byte", 0x90, "Data: address(1) + data(1) ... Only for ISO15693",
     "Data: address(1) + data(1) ... Only for ISO15693"},
}};
constexpr std::size_t kHalt = 0;

constexpr std::uint8_t kFlagsSelected = 0x20;
constexpr std::uint8_t kFlagsAddressed = 0x40;
constexpr std::uint8_t kFlagMac = 0x80;

constexpr std::size_t kUidDigits = 16;
// Twelve authentication bytes, as the label and the reader's "as" describe them.
constexpr std::size_t kAuthDataDigits = 24;
constexpr std::size_t kBlockDigits = 4;
// "select" gets this many more reads while no answer has come.
constexpr int kSelectRetries = 10;

}  // namespace

const std::array<MyDLogic::Command, 7>& MyDLogic::Commands() { return kCommands; }

MyDLogic::MyDLogic(PageContext& context) : CardPageLogic(context, PageId::kMyD, kFields, kActions) {}

std::optional<std::size_t> MyDLogic::CommandIndex() const {
  const std::string& text = Text(kCommandKey);
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return std::nullopt;
  const auto index = static_cast<std::size_t>(text[0] - '0');
  if (index >= kCommands.size()) return std::nullopt;
  return index;
}

std::string_view MyDLogic::DataHint() const {
  const auto index = CommandIndex();
  if (!index) return {};
  return Checked(kMacKey) ? kCommands[*index].hintWithMac : kCommands[*index].hint;
}

bool MyDLogic::FieldEnabled(std::string_view key) const {
  if (EqualsIgnoreCase(key, kUidKey)) return Checked(kAddressedKey);
  return true;
}

std::string MyDLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  if (field.key == kCommandKey) return std::string(text);  // a list index, not hex
  // What the field shows of a text that came from a file or the command line: hex digits in
  // upper case, no more than it takes.
  std::string hex = HexInputRule::Filter(text, 0).text;
  if (hex.size() > field.maxLength) hex.resize(field.maxLength);
  if (field.key == kAuthDataKey) {
    return HexInputRule::PadLeft(hex.empty() ? kEmptyAuthData : std::string_view(hex), kAuthDataDigits);
  }
  if (field.key == kDataKey) {
    if (hex.size() % 2 != 0) hex += '0';
    return hex;
  }
  if (field.key == kUidKey) return hex.empty() ? hex : HexInputRule::PadLeft(hex, kUidDigits);
  if (field.key == kBlockKey) return HexInputRule::PadLeft(hex, 2);
  return hex;
}

std::string MyDLogic::ExtraDisabledReason(const ActionSpec&) const {
  const FirmwareFamily family = Connection().FamilyCode();
  if (family != FirmwareFamily::Plenivox10 && family != FirmwareFamily::Plenivox1) {
    return "the my-d page needs a Plenivox 1 firmware";
  }
  return {};
}

ActionResult MyDLogic::Perform(const ActionSpec& action, PageQuestions&) {
  NormaliseAll();
  if (action.name == kAuthenticate) {
    Authenticate();
  } else {
    Send();
  }
  return ActionResult::kDone;
}

void MyDLogic::NormaliseAll() {
  for (const FieldSpec& field : Fields()) LeaveField(field.key);
}

void MyDLogic::SelectCard() {
  ReaderConnection& connection = Connection();
  // The select answer is the page's own: the Terminal's poll must not take it.
  TerminalPause pause(Context().Terminal());
  connection.SetReceiveMode(kReceiveNormal);
  DataBuffer answer{};
  connection.Transceive("select", CommandData(connection.IsAscii()).Build(), answer);
  // A line that hung up answers nothing, however often it is asked.
  for (int retry = 0; retry < kSelectRetries && IsEmptyData(answer) && connection.LineAlive(); ++retry) {
    ReadAnswer(connection.SerialReader(), answer);
  }
  connection.SetReceiveMode(kReceiveCollect);
}

void MyDLogic::Authenticate() {
  const bool addressed = Checked(kAddressedKey);
  if (!addressed) SelectCard();
  // An addressed card is named by its UID after the flags, as in the card commands; without
  // it the reader could not tell which card to authenticate to.
  CommandData data(Connection().IsAscii());
  data.Byte(addressed ? kFlagsAddressed : kFlagsSelected);
  if (addressed) data.HexText(Text(kUidKey));
  data.HexText(Text(kAuthDataKey));
  SendPageCommand(Context(), "as", data);
}

void MyDLogic::Send() {
  const auto index = CommandIndex();
  if (!index) {
    Context().Log().AppendLog(kNoCommand, kLogRed);
    return;
  }
  const Command& command = kCommands[*index];
  const bool addressed = Checked(kAddressedKey);
  const std::string uid = addressed ? Text(kUidKey) : std::string();
  const std::string data = *index == kHalt ? std::string("00") : Text(kDataKey);
  std::uint8_t flags = addressed ? kFlagsAddressed : kFlagsSelected;
  if (Checked(kMacKey)) flags |= kFlagMac;
  // The bytes after the flags: UID, command byte, two address bytes, data.
  const auto length = static_cast<std::uint8_t>((uid.size() + data.size()) / 2 + 3);
  const std::uint16_t block = static_cast<std::uint16_t>(HexValue(Text(kBlockKey)));

  CommandData frame(Connection().IsAscii());
  frame.Byte(length).Byte(flags).HexText(uid).Byte(command.code);
  if (frame.IsAscii()) {
    // Both address bytes, high byte first, however few digits the field holds.
    frame.HexText(HexInputRule::PadLeft(Text(kBlockKey), kBlockDigits));
  } else {
    frame.Byte(static_cast<std::uint8_t>(block & 0xFF)).Byte(static_cast<std::uint8_t>(block >> 8));
  }
  frame.HexText(data);
  SendPageCommand(Context(), "z", frame);
}

}  // namespace tw
