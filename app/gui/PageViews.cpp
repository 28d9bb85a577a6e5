#include "app/gui/PageViews.h"

#include <memory>

#include "app/gui/AppFirmwareHost.h"
#include "app/gui/CTagwrightApp.h"
#include "firmware/CViewFirmware.h"
#include "pages/desfire/CViewDESFire.h"
#include "pages/isocommands/CViewIsoCommands.h"
#include "pages/jewel/CViewJewelTag.h"
#include "pages/keymanagement/CViewKeyManagement.h"
#include "pages/ksw/CViewKSW.h"
#include "pages/myd/CViewMyDS.h"
#include "pages/operations/CViewOperations.h"
#include "pages/ticketing/CViewTicketing.h"
#include "pages/wiegand/CViewWiegand.h"
#include "registers/views/CViewRegister.h"

namespace {

template <typename View>
CViewPage* Make(CTagwrightApp&, tw::PageContext& context) {
  return new View(context);
}

// The Register page drives the shell's settings commands, Apply Settings and baud rate.
CViewPage* MakeRegister(CTagwrightApp& app, tw::PageContext& context) {
  auto* page = new CViewRegister(context);
  QObject::connect(page, &CViewRegister::settingsCommandsEnabled, &app,
                   &CTagwrightApp::EnableSettingsCommands);
  QObject::connect(page, &CViewRegister::settingsApplied, &app,
                   [&app] { app.SetApplyEnabled(false); });
  QObject::connect(page, &CViewRegister::baudChanged, &app, &CTagwrightApp::SetBaud);
  QObject::connect(page, &CViewRegister::commandStatesChanged, &app,
                   &CTagwrightApp::commandStatesChanged);
  // The page drew itself once while it was built, before anything listened.
  page->Redraw();
  return page;
}

// The Firmware page reaches the program's reconnection, PC/SC polling and Register page.
CViewPage* MakeFirmware(CTagwrightApp& app, tw::PageContext& context) {
  return new CViewFirmware(context, std::make_unique<AppFirmwareHost>(app));
}

using tw::PageId;
constexpr std::array<PageViewRow, tw::kPageCount> kRows{{
    {PageId::kRegister, &MakeRegister},
    {PageId::kOperations, &Make<CViewOperations>},
    {PageId::kIsoCommands, &Make<CViewIsoCommands>},
    {PageId::kKsw, &Make<CViewKSW>},
    {PageId::kTicketing, &Make<CViewTicketing>},
    {PageId::kDesfire, &Make<CViewDESFire>},
    {PageId::kMyD, &Make<CViewMyDS>},
    {PageId::kWiegand, &Make<CViewWiegand>},
    {PageId::kJewel, &Make<CViewJewelTag>},
    {PageId::kKeyManagement, &Make<CViewKeyManagement>},
    {PageId::kFirmware, &MakeFirmware},
}};

constexpr bool MatchesRegistry() {
  for (std::size_t i = 0; i < tw::kPageCount; ++i) {
    if (kRows[i].id != tw::kPages[i].id || kRows[i].make == nullptr) return false;
  }
  return true;
}
static_assert(MatchesRegistry(), "one view per registered page, in the registry's order");

}  // namespace

const std::array<PageViewRow, tw::kPageCount> kPageViews = kRows;
