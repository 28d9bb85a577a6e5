/*
 * Supplies CardPageLogic with the non-widget side of the standard-operations page: tables of nine
 * fields and nine actions, the normalising of typed text, the enabling rules and the command each
 * action sends. Perform turns an action name into a reader command built from the field texts. The
 * register write runs its own send-and-read exchange while the Terminal is paused, so its answer
 * goes to the page's log.
 */
#include "pages/operations/OperationsLogic.h"

#include <array>

#include "pages/common/CommandData.h"
#include "pages/common/MifareLogin.h"
#include "readerlib/AsciiCase.h"
#include "readerlib/ReaderApi.h"
#include "session/TerminalPause.h"
#include "session/TextValue.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

// These group texts equal the captions CViewOperations passes to Group(), and they tie each field
// and action to its group.
constexpr std::string_view kBlockGroup = "Block Operations";
constexpr std::string_view kRegisterGroup = "Register Operations";
constexpr std::string_view kUserPortGroup = "User Port";

// Each entry gives key, group, caption with its & mnemonic, widget kind, maximum length, default
// text and list items; block data has length 0, which leaves it without a limit.
constexpr std::array<FieldSpec, 9> kFields{{
    kSectorField,
    kKeyTypeField,
    kLoginKeyField,
    {OperationsLogic::kBlockKey, kBlockGroup, "&Block", FieldKind::kHexEdit, 2, "00", {}},
    {OperationsLogic::kBlockDataKey, kBlockGroup, "&Data", FieldKind::kHexEdit, 0, "", {}},
    {OperationsLogic::kRegisterKey, kRegisterGroup, "&Reg.", FieldKind::kHexEdit, 2, "00", {}},
    {OperationsLogic::kRegisterDataKey, kRegisterGroup, "D&ata", FieldKind::kHexEdit, 2, "00", {}},
    {OperationsLogic::kUserPortKey, kUserPortGroup, "Stat&e", FieldKind::kCheck, 0, "0", {}},
    {OperationsLogic::kUserPortValueKey, kUserPortGroup, "&Value", FieldKind::kHexEdit, 2, "00", {},
     true},
}};

// The view names these actions again as literal strings in its button rows and tab order, so both
// spellings must stay equal.
constexpr std::string_view kBlockRead = "block-read";
constexpr std::string_view kBlockWrite = "block-write";
constexpr std::string_view kBlockLock = "block-lock";
constexpr std::string_view kRegisterRead = "register-read";
constexpr std::string_view kRegisterWrite = "register-write";
constexpr std::string_view kUserPortRead = "userport-read";
constexpr std::string_view kUserPortWrite = "userport-write";
constexpr std::string_view kUserPortSend = "userport-send";

// The last column is the reader command whose availability enables the action; Perform sends its
// commands by literal name, not through this column.
constexpr std::array<ActionSpec, 9> kActions{{
    kLoginAction,
    {kBlockRead, kBlockGroup, "Read", "Read a block on a card.", "read block"},
    {kBlockWrite, kBlockGroup, "Write", "Writes data to a block on a card.", "write block"},
    {kBlockLock, kBlockGroup, "Lock", "Locks a block on a card permanently.", "lock block"},
    {kRegisterRead, kRegisterGroup, "Read", "Read a register of the reader module.", "read register"},
    {kRegisterWrite, kRegisterGroup, "Write", "Write a value into a register of the reader module.",
     "write register"},
    {kUserPortRead, kUserPortGroup, "Read", "Read the state of the user port.", "read userport"},
    {kUserPortWrite, kUserPortGroup, "Write", "Set the state of the user port.", "write userport"},
    // Enabled by "write register" (and the family), as the reader's firmware needs it to
    // output a data value; it sends "write userport".
    {kUserPortSend, kUserPortGroup, "Send", "Sending a 7 bit data value from user port.",
     "write register"},
}};

// Families whose user port outputs 7-bit data values.
bool SendsUserPortValues(FirmwareFamily family) {
  // Only the families listed here make Send usable; every other family gets a disabling reason
  // from ExtraDisabledReason.
  switch (family) {
    case FirmwareFamily::Plenivox10:
    case FirmwareFamily::Plenivox1:
    case FirmwareFamily::Zwyn22:
    case FirmwareFamily::Zwyn2:
      return true;
    default:
      return false;
  }
}

// Marks the byte as a data value for the user port's output.
constexpr std::uint8_t kUserPortValueFlag = 0x80;

}  // namespace

std::string OperationsLogic::LockQuestion(std::string_view block) {
  return "Do you really want to lock the block " + std::string(block) + " permanently?";
}

OperationsLogic::OperationsLogic(PageContext& context)
    : CardPageLogic(context, PageId::kOperations, kFields, kActions) {}

// Only the State check box can be disabled, and its key is compared case-insensitively; every
// other key stays enabled.
bool OperationsLogic::FieldEnabled(std::string_view key) const {
  // The State check box follows "read userport", like the user port's "Read".
  if (EqualsIgnoreCase(key, kUserPortKey)) return IsEnabled(kUserPortRead);
  return true;
}

std::string OperationsLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  // Login fields go through the shared login normalising before any page-specific rule.
  if (IsLoginField(field.key)) return NormalisedLoginField(field.key, text);
  if (field.key == kBlockKey || field.key == kRegisterKey || field.key == kRegisterDataKey) {
    // Padded on the left to two characters whether or not a reader is open.
    return HexInputRule::PadLeft(text, 2);
  }
  return std::string(text);  // block data and the user-port value stay as typed
}

std::string OperationsLogic::ExtraDisabledReason(const ActionSpec& action) const {
  // A non-empty text is a reason that disables Send when the connected firmware family cannot
  // output data values; an empty string adds no reason.
  if (action.name == kUserPortSend && !SendsUserPortValues(Connection().FamilyCode())) {
    return "\"Send\" needs a Plenivox 1, Zwyn 2.2 or later Zwyn 2 firmware (not Zwyn 2.0 or 2.1)";
  }
  return {};
}

// Dispatches on the action name; only Lock, when its yes/no question is answered no, returns
// kDeclined, and every other path, including an unmatched name, returns kDone.
ActionResult OperationsLogic::Perform(const ActionSpec& action, PageQuestions& questions) {
  const bool ascii = Connection().IsAscii();
  const std::string_view name = action.name;
  if (name == kLoginAction.name) {
    SendMifareLogin(Context(), Text(kSectorKey), Text(kKeyTypeKey), Text(kLoginKeyKey));
  } else if (name == kBlockRead) {
    SendPageCommand(Context(), "read block", CommandData(ascii).ByteField(Text(kBlockKey)));
  } else if (name == kBlockWrite) {
    // Write sends the block number as one byte followed by the block data as hex text of any
    // length.
    SendPageCommand(Context(), "write block",
                    CommandData(ascii).ByteField(Text(kBlockKey)).HexText(Text(kBlockDataKey)));
  } else if (name == kBlockLock) {
    if (!questions.AskYesNo(LockQuestion(Text(kBlockKey)))) return ActionResult::kDeclined;
    SendPageCommand(Context(), "lock block", CommandData(ascii).ByteField(Text(kBlockKey)));
  } else if (name == kRegisterRead) {
    SendPageCommand(Context(), "read register", CommandData(ascii).ByteField(Text(kRegisterKey)));
  } else if (name == kRegisterWrite) {
    WriteRegister();
  } else if (name == kUserPortRead) {
    SendPageCommand(Context(), "read userport", CommandData(ascii));
  } else if (name == kUserPortWrite) {
    SendPageCommand(Context(), "write userport",
                    CommandData(ascii).Byte(Checked(kUserPortKey) ? 1 : 0));
  } else if (name == kUserPortSend) {
    // The hex value gets its top bit set as the data-value marker: "05" becomes 0x85, while a
    // value already above 0x7F, such as "FF", stays 0xFF.
    const auto value = static_cast<std::uint8_t>(HexValue(Text(kUserPortValueKey)) | kUserPortValueFlag);
    SendPageCommand(Context(), "write userport", CommandData(ascii).Byte(value));
  }
  return ActionResult::kDone;
}

void OperationsLogic::WriteRegister() {
  ReaderConnection& connection = Connection();
  const bool ascii = connection.IsAscii();
  const CommandData data =
      CommandData(ascii).ByteField(Text(kRegisterKey)).ByteField(Text(kRegisterDataKey));
  // Returns without sending anything when CommandFits rejects the register and data bytes.
  if (!CommandFits(Context(), "write register", data)) return;
  {
    // The answer is the page's own: the Terminal's poll must not take it.
    TerminalPause pause(Context().Terminal());
    // Normal receive mode lets ReadAnswer take the reply directly; collect mode is set back before
    // the pause ends, so the Terminal resumes with collect mode.
    connection.SetReceiveMode(kReceiveNormal);
    connection.Send("write register", data.Build());
    DataBuffer answer{};
    ReadAnswer(connection.SerialReader(), answer);
    if (IsEmptyData(answer)) {
      // Silence would look like success: the register may or may not have been written.
      Context().Log().AppendLog(kNoRegisterAnswer, kLogRed);
    } else if (ascii) {
      // ASCII connections log the answer as text, binary ones through CountedOf.
      Context().Log().AppendLog(TextOf(answer), kLogBlack);
    } else {
      Context().Log().AppendLog(CountedOf(answer), kLogBlack);
    }
    // The context is told of the write whatever the answer, including none.
    Context().RegisterWritten();
    connection.SetReceiveMode(kReceiveCollect);
  }
}

}  // namespace tw
