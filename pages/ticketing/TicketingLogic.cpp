/*
 * Gives CardPageLogic the ticketing page's tables of seven fields and six actions, its text
 * normalising and its commands. Every value-block command starts with the block number as one
 * byte, and Perform appends the one further argument its action needs.
 */
#include "pages/ticketing/TicketingLogic.h"

#include <array>

#include "pages/common/CommandData.h"
#include "pages/common/MifareLogin.h"
#include "ui/HexInputRule.h"

namespace tw {

namespace {

// The value-block controls stand outside any group box.
constexpr std::string_view kValueGroup = "";

// Value and step take eight hex digits, four bytes; block and destination take two, one byte.
constexpr std::array<FieldSpec, 7> kFields{{
    kSectorField,
    kKeyTypeField,
    kLoginKeyField,
    {TicketingLogic::kBlockKey, kValueGroup, "&Block", FieldKind::kHexEdit, 2, "00", {}},
    {TicketingLogic::kValueKey, kValueGroup, "&Value", FieldKind::kHexEdit, 8, "00000000", {}},
    {TicketingLogic::kStepKey, kValueGroup, "&Increment / Decrement Value", FieldKind::kHexEdit, 8,
     "00000001", {}},
    {TicketingLogic::kDestinationKey, kValueGroup, "&Destination Block", FieldKind::kHexEdit, 2, "00",
     {}},
}};

constexpr std::string_view kRead = "read";
constexpr std::string_view kWrite = "write";
constexpr std::string_view kIncrement = "increment";
constexpr std::string_view kDecrement = "decrement";
constexpr std::string_view kCopy = "copy";

// Perform sends this last column, the reader command, directly through action.command.
constexpr std::array<ActionSpec, 6> kActions{{
    kLoginAction,
    {kRead, kValueGroup, "Read", "Read a value block on a card of an ISO14443A card.", "read vblock"},
    {kWrite, kValueGroup, "Write", "Writes a value to a value block of an ISO14443A card.",
     "write vblock"},
    {kIncrement, kValueGroup, "Increment", "Increments a value block of an ISO14443A card.",
     "inc vblock"},
    {kDecrement, kValueGroup, "Decrement", "Decrements a value block of an ISO14443A card.",
     "dec vblock"},
    {kCopy, kValueGroup, "Copy to Destination Block",
     "Copies a value block to an other block of an ISO14443A card.", "copy vblock"},
}};

}  // namespace

TicketingLogic::TicketingLogic(PageContext& context)
    : CardPageLogic(context, PageId::kTicketing, kFields, kActions) {}

std::string TicketingLogic::Normalised(const FieldSpec& field, std::string_view text) const {
  if (IsLoginField(field.key)) return NormalisedLoginField(field.key, text);
  // Blocks and values are padded only while a reader is open; without one they keep (and
  // save) the text as typed.
  if (!Connection().IsOpen()) return std::string(text);
  // With a reader open, "5" in Block becomes a two-character text and "1F" in Value an
  // eight-character one; destination and step follow the same widths.
  if (field.key == kBlockKey || field.key == kDestinationKey) return HexInputRule::PadLeft(text, 2);
  if (field.key == kValueKey || field.key == kStepKey) return HexInputRule::PadLeft(text, 8);
  return std::string(text);
}

// Never asks a question, so no action here is declined; Read, and any name not matched below,
// sends the block byte alone.
ActionResult TicketingLogic::Perform(const ActionSpec& action, PageQuestions&) {
  const bool ascii = Connection().IsAscii();
  const std::string_view name = action.name;
  if (name == kLoginAction.name) {
    SendMifareLogin(Context(), Text(kSectorKey), Text(kKeyTypeKey), Text(kLoginKeyKey));
    return ActionResult::kDone;
  }
  CommandData data(ascii);
  data.ByteField(Text(kBlockKey));
  if (name == kWrite) {
    data.HexText(Text(kValueKey));
  } else if (name == kIncrement || name == kDecrement) {
    data.HexText(Text(kStepKey));
  } else if (name == kCopy) {
    // Copy adds the destination block as a second byte after the source block.
    data.ByteField(Text(kDestinationKey));
  }
  SendPageCommand(Context(), action.command, data);
  return ActionResult::kDone;
}

}  // namespace tw
