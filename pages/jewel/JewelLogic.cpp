#include "pages/jewel/JewelLogic.h"

#include "readerlib/BlockCipher.h"
#include "session/TerminalPause.h"
#include "session/TextValue.h"

namespace tw {

namespace {

constexpr std::string_view kTagGroup = "Tag";
constexpr std::string_view kMemoryGroup = "Memory";

constexpr std::array<FieldSpec, 3> kFields{{
    {JewelLogic::kUidKey, kTagGroup, "UID", FieldKind::kHexEdit, 8, "", {}},
    {JewelLogic::kAddKey, kMemoryGroup, "&Add", FieldKind::kHexEdit, 2, "08", {}},
    {JewelLogic::kDataKey, kMemoryGroup, "&Data", FieldKind::kHexEdit, 2, "", {}},
}};

constexpr std::string_view kGetUid = "get-uid";
constexpr std::string_view kRead = "read";
constexpr std::string_view kReadAll = "read-all";
constexpr std::string_view kWriteErase = "write-e";
constexpr std::string_view kWriteNoErase = "write-ne";

constexpr std::string_view kTransferData = "transfer data";

constexpr std::array<ActionSpec, 5> kActions{{
    {kGetUid, kTagGroup, "Get UID", "Gets the UID from the card using Request A and RID command.",
     kTransferData},
    {kRead, kMemoryGroup, "Read", "Sends the READ command.", kTransferData},
    {kReadAll, kMemoryGroup, "Read All", "Sends the RALL command.", kTransferData},
    {kWriteErase, kMemoryGroup, "Write-E", "Sends the WRITE command with erase.", kTransferData},
    {kWriteNoErase, kMemoryGroup, "Write-NE", "Sends the WRITE command without erase.", kTransferData},
}};

struct CommandRow {
  std::string_view action;
  std::uint8_t code;
  bool addressed;  // carries Add (and Data for the writes)
  bool data;
  std::string_view error;
};

constexpr std::uint8_t kRidCode = 0x78;

constexpr std::array<CommandRow, 5> kCommands{{
    {kGetUid, kRidCode, false, false, JewelLogic::kRidError},
    {kRead, 0x01, true, false, "Error with Read command!"},
    {kReadAll, 0x00, false, false, "Error with Read All command!"},
    {kWriteErase, 0x53, true, true, "Error with Write-E command!"},
    {kWriteNoErase, 0x1A, true, true, "Error with Write-NE command!"},
}};

const CommandRow* FindCommand(std::string_view action) {
  for (const CommandRow& row : kCommands) {
    if (row.action == action) return &row;
  }
  return nullptr;
}

// The first bytes of each "transfer data" request: a byte count of 1, the bits of the byte
// (7 for the short first byte), and the reader's receive control (2Fh: wait for the tag's
// answer and check its CRC, preset FFFFh).
constexpr std::string_view kFirstByte = "00010701000000";
constexpr std::string_view kMiddleByte = "00010001000000";
constexpr std::string_view kLastByte = "000100012FFFFF";

// A byte the reader has sent on. Binary: the answer's first byte is the reader's status, 00h.
// ASCII: the first or the second character is "0".
bool ByteSent(const DataBuffer& answer, bool ascii) {
  if (ascii) {
    const std::string_view text = TextOf(answer);
    return (!text.empty() && text[0] == '0') || (text.size() >= 2 && text[1] == '0');
  }
  const auto bytes = CountedOf(answer);
  return !bytes.empty() && bytes[0] == 0x00;
}

// The tag answered REQA. Binary: its ATQA, two bytes, or three where the reader puts a status
// in front. ASCII: the first character is "0" or the second "2".
bool RequestAAnswered(const DataBuffer& answer, bool ascii) {
  if (ascii) {
    const std::string_view text = TextOf(answer);
    return (!text.empty() && text[0] == '0') || (text.size() >= 2 && text[1] == '2');
  }
  const std::size_t count = CountedOf(answer).size();
  return count == 2 || count == 3;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The reader's status, the header bytes HR0 HR1, then UID bytes 0..3: the UID as text, or
// empty when the answer is not of that shape.
std::string UidOfRidAnswer(const DataBuffer& answer, bool ascii) {
  constexpr std::size_t kAnswerBytes = 7;
  constexpr std::size_t kUidStart = 3;
  if (!ascii) {
    const auto bytes = CountedOf(answer);
    if (bytes.size() != kAnswerBytes) return {};
    return ToHex(bytes.subspan(kUidStart));
  }
  const std::string_view text = TextOf(answer);
  if (text.size() != 2 * kAnswerBytes || !ByteSent(answer, true)) return {};
  const std::string_view uid = text.substr(2 * kUidStart);
  for (char c : uid) {
    if (!IsHexDigit(c)) return {};
  }
  std::string upper(uid);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  return upper;
}

}  // namespace

JewelLogic::JewelLogic(PageContext& context)
    : CardPageLogic(context, PageId::kJewel, kFields, kActions) {}

JewelLogic::Frame JewelLogic::MakeFrame(std::uint8_t command, std::uint8_t address,
                                        std::uint8_t data, std::string_view uid) {
  Frame frame{command, address, data};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t at = 2 * i;
    frame[3 + i] = at < uid.size() ? HexByteValue(uid.substr(at, 2)) : 0x00;
  }
  const std::uint16_t crc = CrcB(frame.data(), 7);
  frame[7] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[8] = static_cast<std::uint8_t>(crc >> 8);
  return frame;
}

JewelLogic::Frame JewelLogic::FrameOf(std::string_view action) const {
  const CommandRow* row = FindCommand(action);
  if (row == nullptr) return {};
  // RID names no tag: its UID and data bytes are zero.
  if (row->code == kRidCode) return MakeFrame(kRidCode, 0x00, 0x00, "");
  const std::uint8_t address = row->addressed ? HexByteValue(Text(kAddKey)) : 0x00;
  const std::uint8_t data = row->data ? HexByteValue(Text(kDataKey)) : 0x00;
  return MakeFrame(row->code, address, data, Text(kUidKey));
}

CommandData JewelLogic::ByteRequest(bool ascii, std::uint8_t byte, BytePosition position) {
  const std::string_view head = position == BytePosition::kFirst    ? kFirstByte
                                : position == BytePosition::kMiddle ? kMiddleByte
                                                                    : kLastByte;
  CommandData data(ascii);
  data.HexText(head).Byte(byte);
  return data;
}

std::string_view JewelLogic::ErrorOf(std::string_view action) {
  const CommandRow* row = FindCommand(action);
  return row == nullptr ? std::string_view() : row->error;
}

std::string JewelLogic::ExtraDisabledReason(const ActionSpec&) const {
  switch (Connection().FamilyCode()) {
    case FirmwareFamily::Plenivox10:
    case FirmwareFamily::Plenivox1:
    case FirmwareFamily::Zwyn21:
    case FirmwareFamily::Zwyn22:
    case FirmwareFamily::Zwyn2:
      return {};
    default:
      return "the Jewel page needs a Plenivox 1, Zwyn 2.1, Zwyn 2.2 or later Zwyn 2 firmware "
             "(not Zwyn 2.0)";
  }
}

bool JewelLogic::SendBytes(const Frame& frame, std::size_t count, std::string_view error) {
  ReaderConnection& connection = Connection();
  const bool ascii = connection.IsAscii();
  for (std::size_t i = 0; i < count; ++i) {
    const BytePosition position = i == 0 ? BytePosition::kFirst : BytePosition::kMiddle;
    DataBuffer answer{};
    connection.Transceive(kTransferData, ByteRequest(ascii, frame[i], position).Build(), answer);
    // A byte the reader did not take ends the frame: nothing after it is sent.
    if (!ByteSent(answer, ascii)) {
      Context().Log().AppendLog(error, kLogRed);
      return false;
    }
  }
  return true;
}

void JewelLogic::GetUid() {
  ReaderConnection& connection = Connection();
  const bool ascii = connection.IsAscii();
  DataBuffer answer{};
  connection.Transceive("ISO ReqA", CommandData(ascii).Build(), answer);
  if (!RequestAAnswered(answer, ascii)) {
    Context().Log().AppendLog(kRequestAError, kLogRed);
    return;
  }
  const Frame frame = FrameOf(kGetUid);
  if (!SendBytes(frame, kFrameSize - 1, kRidError)) return;
  ClearData(answer);
  connection.Transceive(kTransferData,
                        ByteRequest(ascii, frame[kFrameSize - 1], BytePosition::kLast).Build(), answer);
  const std::string uid = UidOfRidAnswer(answer, ascii);
  if (uid.empty()) {
    Context().Log().AppendLog(kRidError, kLogRed);
    return;
  }
  SetField(kUidKey, uid);
}

ActionResult JewelLogic::Perform(const ActionSpec& action, PageQuestions&) {
  // The answers of the byte steps are the page's own: the Terminal's poll must not take them.
  TerminalPause pause(Context().Terminal());
  if (action.name == kGetUid) {
    GetUid();
    return ActionResult::kDone;
  }
  const Frame frame = FrameOf(action.name);
  if (!SendBytes(frame, kFrameSize - 1, ErrorOf(action.name))) return ActionResult::kDone;
  // The tag's answer to the last byte is left to the Terminal's poll.
  SendPageCommand(Context(), kTransferData,
                  ByteRequest(Connection().IsAscii(), frame[kFrameSize - 1], BytePosition::kLast));
  return ActionResult::kDone;
}

}  // namespace tw
