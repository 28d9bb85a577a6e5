/*
 * Maps each card page id to a factory function that builds its logic, in a constant table. A
 * lookup by settings section name scans the table and compares, ignoring case, against the section
 * the page registry gives for each id.
 */
#include "pages/common/CardPageLogics.h"

#include <array>

#include "pages/desfire/DesfireLogic.h"
#include "pages/isocommands/IsoCommandsLogic.h"
#include "pages/jewel/JewelLogic.h"
#include "pages/keymanagement/KeyManagementLogic.h"
#include "pages/ksw/KswLogic.h"
#include "pages/myd/MyDLogic.h"
#include "pages/operations/OperationsLogic.h"
#include "pages/ticketing/TicketingLogic.h"
#include "pages/wiegand/WiegandLogic.h"
#include "readerlib/AsciiCase.h"

namespace tw {

namespace {

// Each instantiation is a plain function pointer that fits the row type; every logic is
// constructed from the context alone.
template <typename Logic>
std::unique_ptr<CardPageLogic> Make(PageContext& context) {
  return std::make_unique<Logic>(context);
}

// In the order of the settings file's sections.
constexpr auto kRows = std::to_array<CardPageLogicRow>({
    {PageId::kOperations, &Make<OperationsLogic>},
    {PageId::kIsoCommands, &Make<IsoCommandsLogic>},
    {PageId::kKsw, &Make<KswLogic>},
    {PageId::kTicketing, &Make<TicketingLogic>},
    {PageId::kDesfire, &Make<DesfireLogic>},
    {PageId::kMyD, &Make<MyDLogic>},
    {PageId::kWiegand, &Make<WiegandLogic>},
    {PageId::kJewel, &Make<JewelLogic>},
    {PageId::kKeyManagement, &Make<KeyManagementLogic>},
});

}  // namespace

std::span<const CardPageLogicRow> CardPageLogicRows() { return kRows; }

const CardPageLogicRow* FindCardPageLogic(std::string_view section) {
  for (const CardPageLogicRow& row : kRows) {
    // The first row whose registry section matches is returned; a section with no row gives null.
    if (EqualsIgnoreCase(InfoOf(row.id).section, section)) return &row;
  }
  return nullptr;
}

}  // namespace tw
