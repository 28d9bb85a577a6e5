#include "pages/isocommands/IsoCommandsLogic.h"

#include <array>

#include "pages/common/CommandData.h"

namespace tw {

namespace {

constexpr std::string_view kGroupA = "ISO 14443 A";
constexpr std::string_view kGroupB = "ISO 14443 B";
constexpr std::string_view kGroup15693 = "ISO 15693";

constexpr std::string_view kDeselect = "deselect";
constexpr std::string_view kInventory = "inventory";

constexpr std::array<ActionSpec, 9> kActions{{
    {"req-a", kGroupA, "Req A", "Sends the ISO14443-3 \"Request A\" command to the card.", "ISO ReqA"},
    {"wake-up-a", kGroupA, "Wake up", "Sends the ISO14443-3 \"Wake Up A\" command to the card.",
     "ISO WUpA"},
    {"halt-a", kGroupA, "Halt A", "Sends the ISO14443-3 \"Halt A\" command to the card.", "ISO HltA"},
    {"rats", kGroupA, "RATS",
     "Sends the ISO14443-4 \"Request for Answer to Select\" command to the card.", "ISO RATS"},
    {"pps", kGroupA, "PPS",
     "Sends the ISO14443-4 \"Protocol and Parameter selection request\" command to the card.",
     "ISO PPS"},
    {"req-b", kGroupB, "Req B", "Sends the ISO14443-3 \"Request B\" command to the card.", "ISO ReqB"},
    {"wake-up-b", kGroupB, "Wake up", "Sends the ISO14443-3 \"Wake Up B\" command to the card.",
     "ISO WUpB"},
    // Both frames go through "transparent transfer"; enabling asks for the protocol switch of
    // the card type instead.
    {kDeselect, kGroupB, "Deselect", "", "use iso14443b"},
    {kInventory, kGroup15693, "Inventory", "Sends the ISO15693-3 \"Inventory\" command to the card.",
     "use iso15693"},
}};

struct FixedData {
  std::string_view action;
  std::string_view hex;
};

// The card frames inside "transfer data": the ISO 14443-4 DESELECT block (C2h) and the
// ISO 15693 inventory request (flags 26h, command 01h, mask length 00h).
constexpr std::array<FixedData, 4> kFixedData{{
    {"rats", "00"},
    {"pps", "0000"},
    {kDeselect, "010FC2"},
    {kInventory, "030A260100"},
}};

// The family code whose firmware takes no DESELECT through "transfer data".
constexpr FirmwareFamily kNoDeselectFamily = FirmwareFamily::Iso09;

}  // namespace

IsoCommandsLogic::IsoCommandsLogic(PageContext& context)
    : CardPageLogic(context, PageId::kIsoCommands, {}, kActions) {}

std::string_view IsoCommandsLogic::DataOf(std::string_view action) {
  for (const FixedData& fixed : kFixedData) {
    if (fixed.action == action) return fixed.hex;
  }
  return {};
}

std::string IsoCommandsLogic::ExtraDisabledReason(const ActionSpec& action) const {
  if (action.name == kDeselect && Connection().FamilyCode() == kNoDeselectFamily) {
    return "\"Deselect\" is not offered for the family code 3 (ISO 0.9) firmware";
  }
  return {};
}

ActionResult IsoCommandsLogic::Perform(const ActionSpec& action, PageQuestions&) {
  // Deselect and Inventory are enabled by their protocol switch but sent as "transfer data".
  const bool transfer = action.name == kDeselect || action.name == kInventory;
  const std::string_view command = transfer ? std::string_view("transfer data") : action.command;
  SendPageCommand(Context(), command, CommandData(Connection().IsAscii()).HexText(DataOf(action.name)));
  return ActionResult::kDone;
}

}  // namespace tw
