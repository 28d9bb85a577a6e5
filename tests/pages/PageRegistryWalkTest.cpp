// Walks every page of the registry in the running program with the reader closed: the page is
// in its tab under its caption, owns its settings section, writes it and reads it back, and
// offers no reader command while no reader is open.
#include <gtest/gtest.h>

#include <QAction>
#include <memory>
#include <string>

#include "app/gui/CMainFrame.h"
#include "app/gui/CPropertySheetExt.h"
#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewPage.h"
#include "session/PageRegistry.h"
#include "session/SettingsText.h"
#include "session/SettingsWriter.h"
#include "sim/PtySimulator.h"
#include "ui/QtText.h"

namespace {

using Command = CMainFrame::Command;

std::string SectionText(const tw::PageInfo& row, const tw::SettingsSectionOwner& owner) {
  tw::SettingsWriter out;
  out.BeginSection(row.section);
  owner.StoreSection(out);
  out.EndSection();
  return out.Content();
}

TEST(PageRegistryWalk, EveryRegisteredPageWithTheReaderClosed) {
  tw::sim::ReaderSpec reader;
  reader.version = "Plenivox 1.1";
  tw::sim::BusOptions bus;
  bus.readers = {reader};
  CTagwrightApp::StartOptions options;
  options.simulate = bus;
  auto app = std::make_unique<CTagwrightApp>();
  ASSERT_TRUE(app->Start(options));
  ASSERT_FALSE(app->Connection().IsOpen());

  CTagwrightView* view = app->View();
  const CPropertySheetExt* sheet = view->Pages();
  ASSERT_EQ(static_cast<std::size_t>(sheet->count()), tw::kPageCount);
  const std::string file = app->Settings().Store();

  for (std::size_t index = 0; index < tw::kPageCount; ++index) {
    const tw::PageInfo& row = tw::kPages[index];
    SCOPED_TRACE(std::string(row.caption));
    CViewPage* page = view->Page(row.id);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Id(), row.id);
    EXPECT_EQ(sheet->PageAt(static_cast<int>(index)), page);
    EXPECT_EQ(sheet->tabText(static_cast<int>(index)), tw::FromUtf8View(row.caption));

    view->ShowPage(row.id);
    page->UpdateForReader();
    EXPECT_EQ(view->ShownPage(), page);
    EXPECT_FALSE(page->CanSetImmediately());
    for (Command command : {Command::kSetDefaults, Command::kSetImmediately,
                            Command::kApplySettings}) {
      EXPECT_FALSE(app->MainFrame()->Action(command)->isEnabled())
          << static_cast<int>(command);
    }
  }

  // Loading a section is an edit for Apply Settings, so this comes after the enabling checks.
  for (const tw::PageInfo& row : tw::kPages) {
    SCOPED_TRACE(std::string(row.caption));
    tw::SettingsSectionOwner& owner = view->Page(row.id)->SettingsOwner();
    EXPECT_EQ(owner.SectionName(), row.section);
    const std::string written = SectionText(row, owner);
    EXPECT_NE(file.find(written), std::string::npos) << written;
    const auto section = tw::SettingsText(written).FindSection(row.section);
    ASSERT_TRUE(section.has_value());
    owner.LoadSection(*section);
    EXPECT_EQ(SectionText(row, owner), written);
  }
}

}  // namespace
