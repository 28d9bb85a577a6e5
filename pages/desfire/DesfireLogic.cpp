/*
 * Holds the DESFire page's state and its reader exchanges, apart from any widget. This consists of
 * a command table (list text, operation number, data hint), the field and action specs, and the
 * application and file ID lists taken from card answers. UpdateForReader decides whether the open
 * reader can serve the page, using a SAM-off request as a probe. Perform normalises every field
 * and then runs one action as an exchange through the DesfireLink, which pauses the terminal and
 * switches the receive mode around the call. Answers are logged and, for the ID requests, parsed
 * into the lists. ready_ and samOn_ decide which buttons are enabled.
 */
#include "pages/desfire/DesfireLogic.h"

#include <utility>

#include "pages/common/CommandData.h"
#include "readerlib/AsciiCase.h"
#include "readerlib/Desfire.h"
#include "readerlib/ReaderApi.h"
#include "session/LogSink.h"
#include "session/SettingsSection.h"
#include "session/TerminalPause.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

constexpr std::string_view kAuthenticateGroup = "Authenticate (needs a highspeed select before)";
constexpr std::string_view kApplicationGroup = "Select Application";
constexpr std::string_view kFileGroup = "File IDs";
constexpr std::string_view kFileSettingsGroup = "Set File Settings (uses the File ID)";
constexpr std::string_view kSamGroup = "SAM Mode:";

using D = DesfireLogic;

// Each entry holds the list text, the operation number that Send passes to the link, and the data
// hint. The position in this table is the index that the Command field and the settings file
// store, so reordering entries changes what a saved index selects.
constexpr std::array<D::Command, D::kCommandCount> kCommands{{
    {"Abort Transaction", 31, ""},
    {"Authenticate", 1,
     "KeyNoTag(1) + KeyPICC(16) / KeyNoTag(1) + AuthMode(1) + KeyNoSAM(1) + KeyV(1) [+ TagUID(7)]"},
    {"Change File Settings", 14, "NewComSet(1) + NewAccess(2)"},
    {"Change Key", 4,
     "KeyNoTag(1) + KeySettings(1) + NewKey(16) + OldKey(16) / KeyNoTag(1) + KeyCompMeth(1) + "
     "OldKeyNoTag(1) + OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ TagUID(7)]"},
    {"Change Key Settings", 2, "KeySettings(1)"},
    {"Clear Record File", 29, "FileNo(1)"},
    {"Commit Transaction", 30, ""},
    {"Create Application", 6, "AID(3) + KeySettings(1) + NumKeys(1)"},
    {"Create Backup Data File", 16, "FileSize(3)"},
    {"Create Cyclic Record File", 19, "RecSize(3) + NumRec(3)"},
    {"Create Linear Record File", 18, "RecSize(3) + NumRec(3)"},
    {"Create Standard Data File", 15, "FileSize(3)"},
    {"Create Value File", 17, "LimitLow(4) + LimitUp(4) + Value(4) + LimitedCredit(1)"},
    {"Credit", 26, "Data(4)"},
    {"Debit", 27, "Data(4)"},
    {"Delete Application", 7, "AID(3)"},
    {"Delete File", 20, "FileNo(1)"},
    {"Format PICC", 10, ""},
    {"Get Application IDs", 8, ""},
    {"Get File IDs", 12, ""},
    {"Get File Settings", 13, "FileNo(1)"},
    {"Get Key Settings", 3, ""},
    {"Get Key Version", 5, "KeyNoTag(1)"},
    {"Get Value", 25, ""},
    {"Get Version", 11, ""},
    {"Limited Credit", 28, "Data(4)"},
    {"Read Data", 21, "Offset(3) + Length(3)"},
    {"Read Records", 22, "RecSize(3) + Offset(3) + Length(3)"},
    {"Select Application", 9, "AID(3)"},
    {"Set File Settings", 32, "FileNo(1) + ComSet(1) + Access(2)"},
    {"Write Data", 23, "Offset(3) + Data(1-230)"},
    {"Write Records", 24, "Offset(3) + Records(3) + Data(1-230)"},
    {"SAM Authenticate Host", 55, "AuthMode(1) + KeyNo(1) + KeyV(1) + Key(16) [+ SamUID(7)]"},
    {"SAM Authenticate PICC 1", 59, "AuthMode(1) + KeyNo(1) + KeyV(1) + EncRndB(8) [+ TagUID(7)]"},
    {"SAM Authenticate PICC 2", 60, "EncRndA'(8)"},
    {"SAM Change Key Entry", 49, "OldKeyCEK(1) + KeyNo(1) + ProMas(1) + NewKeyEntry(59) [+ SamUID(7)]"},
    {"SAM Change Key PICC", 53,
     "KeyCompMeth(1) + OldKeyNo(1) + OldKeyV(1) + NewKeyNo(1) + NewKeyV(1) [+ SamUID(7)]"},
    {"SAM Change KUC Entry", 51, "OldKeyNoCLim(1) + RefNoKUC(1) + ProMas(1) + NewKUCEntry(6) [+ SamUID(7)]"},
    {"SAM Disable Crypto", 48, "ProMas(2)"},
    {"SAM Decipher Data", 63, "ReadLength(3) + Data(8-230)"},
    {"SAM Dump Session Key", 57, ""},
    {"SAM Encipher Data", 64, "Data(1-230)"},
    {"SAM Generate MAC", 62, "Data(1-230)"},
    {"SAM Get Key Entry", 50, "KeyNo(1)"},
    {"SAM Get KUC Entry", 52, "RefNoKUC(1)"},
    {"SAM Get Version", 54, ""},
    {"SAM Load Init Vector", 58, "InitVector(8)"},
    {"SAM Select Application", 56, "AID(3)"},
    {"SAM Set Logical Channel", 66, "Channel(1)"},
    {"SAM Verify MAC", 61, "Data(1-230) + MAC(4)"},
}};

// The items are copied in table order, so a list index selects the same entry in kCommands.
constexpr std::array<std::string_view, D::kCommandCount> MakeItems() {
  std::array<std::string_view, D::kCommandCount> items{};
  for (std::size_t i = 0; i < D::kCommandCount; ++i) items[i] = kCommands[i].item;
  return items;
}
constexpr std::array<std::string_view, D::kCommandCount> kCommandItems = MakeItems();

// Two hex digits per byte: the key takes 32 digits for 16 bytes, the App. ID 6 digits for 3 bytes,
// and Data 486 digits for 243 bytes.
constexpr std::size_t kKeyNoDigits = 2;
constexpr std::size_t kKeyDigits = 32;
constexpr std::size_t kAppIdDigits = 6;
constexpr std::size_t kFileIdDigits = 2;
constexpr std::size_t kComSetDigits = 2;
constexpr std::size_t kAccessDigits = 4;
constexpr std::size_t kDataDigits = 486;

constexpr std::string_view kZeroKey = "00000000000000000000000000000000";

// The Command field is the drop-down list (a kHexEdit with items, read by index); the App. ID
// and File ID lists take their items from the card (Items()).
constexpr std::array<FieldSpec, 8> kFields{{
    {D::kKeyNoKey, kAuthenticateGroup, "&KeyNo", FieldKind::kHexEdit, kKeyNoDigits, "00", {}},
    {D::kKeyKey, kAuthenticateGroup, D::kKeyLabel, FieldKind::kHexEdit, kKeyDigits, kZeroKey, {}},
    {D::kAppIdKey, kApplicationGroup, "&App. ID", FieldKind::kHexList, kAppIdDigits, D::kCardLevel, {}},
    {D::kFileIdKey, kFileGroup, "&File ID", FieldKind::kHexList, kFileIdDigits, D::kNoFile, {}},
    {D::kComSetKey, kFileSettingsGroup, "Com&Set", FieldKind::kHexEdit, kComSetDigits, "00", {}},
    {D::kAccessKey, kFileSettingsGroup, "Acc&ess", FieldKind::kHexEdit, kAccessDigits, "EEEE", {}},
    {D::kCommandKey, "", "&Command", FieldKind::kHexEdit, 0, "0", kCommandItems},
    {D::kDataKey, "", "&Data", FieldKind::kHexEdit, kDataDigits, "", {}},
}};

// Enabling does not ask the firmware for a command of its table: the page asks the command
// layer itself when a reader opens (UpdateForReader).
constexpr std::array<ActionSpec, 10> kActions{{
    {D::kSamOff, "", "SAM OFF", "Deactivate SAM.", ""},
    {D::kSam1, kSamGroup, "1", "Switches ON SAM and use the complete functionality within DESFire commands.", ""},
    {D::kSam2, kSamGroup, "2", "Switches ON SAM but use SAM only for key storage.", ""},
    {D::kSam3, kSamGroup, "3", "Switches ON SAM but do not use SAM within DESfire commands.", ""},
    {D::kLogin, kAuthenticateGroup, "Login", "Authenticate to DESFire card with specified keys.", ""},
    {D::kGetAppIds, kApplicationGroup, "Get App. IDs", "Get all application IDs of a selected DESFire card.", ""},
    {D::kSelectApp, kApplicationGroup, "Select App.", "Select an application of a selected DESFire card.", ""},
    {D::kGetFileIds, kFileGroup, "Get File IDs", "Get all file IDs of the selected application.", ""},
    {D::kSetFileSettings, kFileSettingsGroup, "Set File Settings", "Select a file of the selected application.",
     ""},
    {D::kSend, "", "Send", "Sends a DESFire command and data to the DESFire card.", ""},
}};

// Only ASCII letters change; every other byte is kept.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// At most two decimal digits: "7" and "07" pass, while "", "123" and "1a" do not.
bool IsDecimalIndex(std::string_view text) {
  if (text.empty() || text.size() > 2) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The list index a text stands for: an index in range or an item's text (any case).
std::optional<std::size_t> CommandIndexOf(std::string_view text) {
  // Item texts are tried first, ignoring case, so "get version" gives that item's index. Only then
  // is the text read as a decimal index.
  for (std::size_t i = 0; i < kCommandItems.size(); ++i) {
    if (EqualsIgnoreCase(kCommandItems[i], text)) return i;
  }
  if (!IsDecimalIndex(text)) return std::nullopt;
  std::size_t index = 0;
  for (char c : text) index = index * 10 + static_cast<std::size_t>(c - '0');
  // An index past the end of the list, such as "99" when the list is shorter, names nothing.
  if (index >= kCommandItems.size()) return std::nullopt;
  return index;
}

// Routes the page's link calls to the reader connection's serial reader and serial port.
class ConnectionDesfireLink final : public DesfireLink {
 public:
  explicit ConnectionDesfireLink(ReaderConnection& connection) : connection_(connection) {}

  DataBuffer& Operation(int operation, const DataBuffer& parameters, DataBuffer& answer) override {
    return DesfireOperation(connection_.SerialReader(), operation, parameters, answer);
  }
  void Resync() override { ResyncReader(connection_.SerialReader()); }
  void Flush() override { FlushPort(connection_.SerialPort()); }

 private:
  ReaderConnection& connection_;
};

}  // namespace

// Only these firmware families offer the DESFire command layer. For any other family,
// UpdateForReader leaves the page not ready, with the version in the reason.
bool HasDesfireLayer(FirmwareFamily family) {
  switch (family) {
    case FirmwareFamily::Zwyn20:
    case FirmwareFamily::Zwyn21:
    case FirmwareFamily::Zwyn22:
    case FirmwareFamily::Zwyn2:
    case FirmwareFamily::Plenivox10:
    case FirmwareFamily::Plenivox1:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<DesfireLink> MakeConnectionDesfireLink(ReaderConnection& connection) {
  return std::make_unique<ConnectionDesfireLink>(connection);
}

const std::array<D::Command, D::kCommandCount>& DesfireLogic::Commands() { return kCommands; }

std::span<const std::string_view> DesfireLogic::CommandItems() { return kCommandItems; }

DesfireLogic::DesfireLogic(PageContext& context)
    : DesfireLogic(context, MakeConnectionDesfireLink(context.Connection())) {}

// notReady_ is preset so the buttons have a reason before the first UpdateForReader. The lists are
// reset so that App. ID shows the card level and File ID shows no file.
DesfireLogic::DesfireLogic(PageContext& context, std::unique_ptr<DesfireLink> link)
    : CardPageLogic(context, PageId::kDesfire, kFields, kActions),
      link_(std::move(link)),
      notReady_("no reader is open") {
  ResetApplicationList();
  ResetFileList();
}

DesfireLogic::~DesfireLogic() = default;

std::optional<std::size_t> DesfireLogic::CommandIndex() const { return CommandIndexOf(Text(kCommandKey)); }

std::string_view DesfireLogic::DataHint() const {
  const auto index = CommandIndex();
  // Both an unknown command and a command with no data hint give kNoHint.
  if (!index || kCommands[*index].hint.empty()) return kNoHint;
  return kCommands[*index].hint;
}

std::span<const std::string_view> DesfireLogic::Items(std::string_view key) const {
  // The views point into appIds_ and fileIds_, so a span stays valid only until the next SetList.
  if (EqualsIgnoreCase(key, kAppIdKey)) return appIdViews_;
  if (EqualsIgnoreCase(key, kFileIdKey)) return fileIdViews_;
  return {};
}

bool DesfireLogic::IsEnabled(std::string_view action) const {
  return FindAction(action) != nullptr && DisabledReason(action).empty();
}

std::string DesfireLogic::DisabledReason(std::string_view action) const {
  const ActionSpec* spec = FindAction(action);
  // Names outside this page's actions are left to the base class.
  if (spec == nullptr) return CardPageLogic::DisabledReason(action);
  if (!ready_) return notReady_;
  if (spec->name == kSamOff && !samOn_) return "no SAM mode is on";
  // The SAM buttons are exclusive: while a mode is on only SAM OFF is enabled, and while none is
  // on only the three modes are.
  if ((spec->name == kSam1 || spec->name == kSam2 || spec->name == kSam3) && samOn_) {
    return "a SAM mode is on; switch it off first (sam-off)";
  }
  return {};
}

void DesfireLogic::UpdateForReader() {
  ReaderConnection& connection = Connection();
  ready_ = false;
  // Whatever the reader was doing, the page starts with the SAM off.
  samOn_ = false;
  if (!connection.IsOpen()) {
    notReady_ = "no reader is open";
  } else if (connection.DeviceType() != kDeviceSerial) {
    notReady_ = "the DESFire page works over serial lines only, not over PC/SC";
  } else if (!HasDesfireLayer(connection.FamilyCode())) {
    notReady_ = "the open reader's firmware (" + connection.VersionText() + ") has no DESFire command layer";
  } else {
    // The probe runs with the Terminal paused and the connection in kReceiveNormal;
    // kReceiveCollect is restored afterwards.
    TerminalPause pause(Context().Terminal());
    connection.SetReceiveMode(kReceiveNormal);
    // Resync runs before the first request and Flush after it, so nothing left on the port reaches
    // a later exchange.
    link_->Resync();
    DataBuffer answer{};
    // The probe asks for SAM mode 0. The page counts as ready only when the answer confirms mode
    // 0.
    link_->Operation(kOpSamMode, CommandData(connection.IsAscii()).Byte(0).Build(), answer);
    ready_ = IsModeAnswer(answer, 0);
    link_->Flush();
    connection.SetReceiveMode(kReceiveCollect);
    if (!ready_) notReady_ = "the reader did not confirm switching the SAM off";
  }
  ResetApplicationList();
  ResetFileList();
}

void DesfireLogic::LoadSection(const SettingsSection& section) {
  CardPageLogic::LoadSection(section);
  // The file holds the list index; a name or an index out of range selects nothing.
  if (const auto index = CommandIndex()) SetField(kCommandKey, std::to_string(*index));
}

std::string DesfireLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  // A command text becomes its index as decimal text, so "Get Version" is stored as that item's
  // position. A text that names no item is kept as it is.
  if (field.key == kCommandKey) {
    const auto index = CommandIndexOf(text);
    return index ? std::to_string(*index) : std::string(text);
  }
  if (field.key == kComSetKey || field.key == kAccessKey) {
    // Plain edits that only force upper case.
    std::string upper = Upper(text);
    // The text is cut to the field width and then left-padded: "abcdef" becomes "ABCD" in Access,
    // and "e" is padded to 4 characters.
    if (upper.size() > field.maxLength) upper.resize(field.maxLength);
    return HexInputRule::PadLeft(upper, field.maxLength);
  }
  // What a hex field shows of a text that came from a file or the command line.
  std::string hex = HexInputRule::Filter(text, 0).text;
  if (hex.size() > field.maxLength) hex.resize(field.maxLength);
  if (field.key == kKeyKey) return hex;  // the key field is not padded
  if (field.key == kDataKey) {
    // Data is padded on the right to an even digit count, so it splits into whole bytes: "ABC"
    // becomes "ABC0".
    if (hex.size() % 2 != 0) hex += '0';
    return hex;
  }
  return HexInputRule::PadLeft(hex, field.maxLength);
}

ActionResult DesfireLogic::Perform(const ActionSpec& action, PageQuestions&) {
  // Every field is normalised first, so each exchange uses the same texts the fields show.
  NormaliseAll();
  const std::string_view name = action.name;
  if (name == kSamOff) {
    SwitchSam(0);
  } else if (name == kSam1) {
    SwitchSam(1);
  } else if (name == kSam2) {
    SwitchSam(2);
  } else if (name == kSam3) {
    SwitchSam(3);
  } else if (name == kLogin) {
    Login();
  } else if (name == kGetAppIds) {
    GetApplicationIds();
  } else if (name == kSelectApp) {
    SelectApplication();
  } else if (name == kGetFileIds) {
    GetFileIds();
  } else if (name == kSetFileSettings) {
    SetFileSettings();
  } else {
    // Every other name, kSend included, sends the selected command.
    Send();
  }
  return ActionResult::kDone;
}

void DesfireLogic::NormaliseAll() {
  for (const FieldSpec& field : Fields()) LeaveField(field.key);
}

// Each exchange pauses the Terminal and puts the connection in kReceiveNormal for the call, then
// restores kReceiveCollect.
DataBuffer DesfireLogic::Exchange(int operation, const DataBuffer& parameters) {
  ReaderConnection& connection = Connection();
  TerminalPause pause(Context().Terminal());
  connection.SetReceiveMode(kReceiveNormal);
  DataBuffer answer{};
  link_->Operation(operation, parameters, answer);
  connection.SetReceiveMode(kReceiveCollect);
  return answer;
}

void DesfireLogic::LogAnswer(const DataBuffer& answer) {
  // ASCII framing logs the answer text; binary framing logs the bytes after the count.
  if (Connection().IsAscii()) {
    Context().Log().AppendLog(TextOf(answer), kLogBlack);
  } else {
    Context().Log().AppendLog(CountedOf(answer), kLogBlack);
  }
}

bool DesfireLogic::IsModeAnswer(const DataBuffer& answer, std::uint8_t mode) const {
  // ASCII: the answer must equal ToHex of the single mode byte. Binary: the answer must be exactly
  // one byte equal to the mode.
  if (Connection().IsAscii()) return TextOf(answer) == ToHex(std::span(&mode, 1));
  const auto bytes = CountedOf(answer);
  return bytes.size() == 1 && bytes[0] == mode;
}

void DesfireLogic::SwitchSam(std::uint8_t mode) {
  // Switching off clears samOn_ before the exchange, so SAM OFF enables the mode buttons even when
  // the reader does not confirm it. The key label changes whatever the answer is.
  if (mode == 0) {
    samOn_ = false;
    keyLabel_ = kKeyLabel;
  } else {
    keyLabel_ = kSamKeyLabel;
  }
  const DataBuffer answer = Exchange(kOpSamMode, CommandData(Connection().IsAscii()).Byte(mode).Build());
  LogAnswer(answer);
  // A switch the reader did not confirm leaves the buttons as they were.
  if (mode != 0 && IsModeAnswer(answer, mode)) samOn_ = true;
  ResetApplicationList();
  ResetFileList();
}

void DesfireLogic::Login() {
  CommandData data(Connection().IsAscii());
  // The key number goes as one byte, followed by the key's hex text.
  data.ByteField(Text(kKeyNoKey)).HexText(Text(kKeyKey));
  LogAnswer(Exchange(kOpAuthenticate, data.Build()));
  ResetApplicationList();
  ResetFileList();
}

void DesfireLogic::GetApplicationIds() {
  // The list is emptied first, so an exchange that fails leaves only the card level.
  SetList(appIds_, appIdViews_, {});
  const DataBuffer answer = Exchange(kOpGetApplicationIds, CommandData(Connection().IsAscii()).Build());
  LogAnswer(answer);
  std::vector<std::string> ids;
  // The status comes first, then three bytes per application, as far as they are complete.
  if (Connection().IsAscii()) {
    const std::string_view text = TextOf(answer);
    // ASCII skips the two status digits and then takes six digits per ID. With status plus 10
    // digits, one ID is taken and the last 4 digits are dropped.
    for (std::size_t i = 2; i + kAppIdDigits <= text.size(); i += kAppIdDigits) {
      ids.push_back(Upper(text.substr(i, kAppIdDigits)));
    }
  } else {
    const auto bytes = CountedOf(answer);
    for (std::size_t i = 1; i + 3 <= bytes.size(); i += 3) ids.push_back(ToHex(bytes.subspan(i, 3)));
  }
  // The card level is always the last entry. The field therefore gets the first application read,
  // or the card level when none was read.
  ids.emplace_back(kCardLevel);
  SetField(kAppIdKey, ids.front());
  SetList(appIds_, appIdViews_, std::move(ids));
}

void DesfireLogic::SelectApplication() {
  const bool ascii = Connection().IsAscii();
  CommandData data(ascii);
  data.HexText(Text(kAppIdKey));
  const DataBuffer parameters = data.Build();
  const DataBuffer card = Exchange(kOpSelectApplication, parameters);
  // With a SAM on, the same parameters also go to the SAM, and each answer is logged under its own
  // remark.
  if (samOn_) {
    Context().Log().SetPendingRemark(std::string(kTagRemark));
    LogAnswer(card);
    const DataBuffer sam = Exchange(kOpSamSelectApplication, parameters);
    Context().Log().SetPendingRemark(std::string(kSamRemark));
    LogAnswer(sam);
    // An empty answer logs nothing: the remark must not open the next entry.
    Context().Log().SetPendingRemark({});
  } else {
    LogAnswer(card);
  }
  // Selecting an application drops the file IDs of the previous one.
  ResetFileList();
}

void DesfireLogic::GetFileIds() {
  SetList(fileIds_, fileIdViews_, {});
  const DataBuffer answer = Exchange(kOpGetFileIds, CommandData(Connection().IsAscii()).Build());
  LogAnswer(answer);
  std::vector<std::string> ids;
  if (Connection().IsAscii()) {
    const std::string_view text = TextOf(answer);
    for (std::size_t i = 2; i + kFileIdDigits <= text.size(); i += kFileIdDigits) {
      ids.push_back(Upper(text.substr(i, kFileIdDigits)));
    }
  } else {
    const auto bytes = CountedOf(answer);
    // Binary: each byte after the status byte is one file ID.
    for (std::size_t i = 1; i < bytes.size(); ++i) ids.push_back(ToHex(bytes.subspan(i, 1)));
  }
  // With no IDs read, the field falls back to kNoFile.
  SetField(kFileIdKey, ids.empty() ? std::string(kNoFile) : ids.front());
  SetList(fileIds_, fileIdViews_, std::move(ids));
}

void DesfireLogic::SetFileSettings() {
  CommandData data(Connection().IsAscii());
  // The file ID and ComSet each go as one byte, followed by the four-digit Access text.
  data.ByteField(Text(kFileIdKey)).ByteField(Text(kComSetKey)).HexText(Text(kAccessKey));
  LogAnswer(Exchange(kOpSetFileParameters, data.Build()));
}

void DesfireLogic::Send() {
  const auto index = CommandIndex();
  // Without a valid command index, a red log line is written and nothing is sent.
  if (!index) {
    Context().Log().AppendLog(kNoCommand, kLogRed);
    return;
  }
  CommandData data(Connection().IsAscii());
  data.HexText(Text(kDataKey));
  LogAnswer(Exchange(kCommands[*index].operation, data.Build()));
}

void DesfireLogic::ResetApplicationList() {
  SetList(appIds_, appIdViews_, {std::string(kCardLevel)});
  SetField(kAppIdKey, kCardLevel);
}

void DesfireLogic::ResetFileList() {
  SetList(fileIds_, fileIdViews_, {});
  SetField(kFileIdKey, kNoFile);
}

void DesfireLogic::SetList(std::vector<std::string>& list, std::vector<std::string_view>& views,
                           std::vector<std::string> items) {
  list = std::move(items);
  // Each view refers to a string now owned by list, so the views are rebuilt after every move.
  views.assign(list.begin(), list.end());
}

}  // namespace tw
