// The orders that follow from the page registry's rows are the ones stored files and the
// windows rely on: the settings file's section order, the tab order and the update order.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "session/PageRegistry.h"
#include "session/SettingsSections.h"

namespace tw {
namespace {

TEST(PageRegistry, DerivedOrdersKeepTheFileAndWindowOrders) {
  const std::vector<std::string_view> sections(kSettingsSectionOrder.begin(),
                                               kSettingsSectionOrder.end());
  EXPECT_EQ(sections, (std::vector<std::string_view>{
                          "Register", "StandardOperations", "ISOCommands", "KSW", "Ticketing",
                          "DESFire", "MyD-S", "Wiegand", "Firmware", "JewelTag", "Terminal",
                          "KeyManagement"}));
  EXPECT_EQ(SettingsSections::kOrder, kSettingsSectionOrder);

  std::vector<std::string_view> tabs;
  for (const PageInfo& page : kPages) tabs.push_back(page.caption);
  EXPECT_EQ(tabs, (std::vector<std::string_view>{"Register", "Std. Operations", "ISO Commands",
                                                 "KSW", "Ticketing", "DESFire", "my-d", "Wiegand",
                                                 "Jewel", "Key Man.", "Firmware"}));

  const std::vector<PageId> updates(kPageUpdateOrder.begin(), kPageUpdateOrder.end());
  EXPECT_EQ(updates, (std::vector<PageId>{PageId::kRegister, PageId::kOperations, PageId::kKsw,
                                          PageId::kTicketing, PageId::kFirmware, PageId::kWiegand,
                                          PageId::kIsoCommands, PageId::kDesfire, PageId::kMyD,
                                          PageId::kJewel, PageId::kKeyManagement}));
}

}  // namespace
}  // namespace tw
