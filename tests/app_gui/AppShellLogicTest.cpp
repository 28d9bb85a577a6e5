// The program's command line, the device list's order and the texts built from the product
// information.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/logic/AppCommandLine.h"
#include "app/logic/DeviceCatalog.h"
#include "app/logic/ProductInfo.h"

namespace tw {
namespace {

// Each case gives the arguments and the expected simulate flag, family and file list, and no case
// may set an error.
TEST(AppCommandLineTest, SimulateTakesAnOptionalFamily) {
  struct Case {
    std::vector<std::string> arguments;
    bool simulate;
    std::string family;
    std::vector<std::string> files;
  };
  // After --simulate, the next argument becomes the family unless it ends in .cfg in any letter
  // case (bench.CFG goes to the files) or starts with -- (--help is taken as an option, with no
  // error). The = form sets the family directly, and after a bare -- every later argument is a
  // file, even --simulate.
  const std::vector<Case> cases = {
      {{}, false, "", {}},
      {{"--simulate"}, true, "", {}},
      {{"--simulate", "Zwyn 2.1"}, true, "Zwyn 2.1", {}},
      {{"--simulate=Mifare 1.0", "a.cfg"}, true, "Mifare 1.0", {"a.cfg"}},
      {{"--simulate", "bench.CFG"}, true, "", {"bench.CFG"}},
      {{"--simulate", "--help"}, true, "", {}},
      {{"one.cfg", "--", "--simulate"}, false, "", {"one.cfg", "--simulate"}},
  };
  for (const Case& c : cases) {
    const AppCommandLine line = AppCommandLine::Parse(c.arguments);
    // Labels any failing check with its case's argument list, so one loop covers every case.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(line.simulate, c.simulate);
    EXPECT_EQ(line.simulateFamily, c.family);
    EXPECT_EQ(line.files, c.files);
    EXPECT_EQ(line.error, "");
  }
}

TEST(AppCommandLineTest, CardGoesWithSimulate) {
  struct Case {
    std::vector<std::string> arguments;
    std::string card;
    std::string error;
  };
  // --card may come before --simulate, as in the second case. Without --simulate the card is still
  // recorded but an error is set. A trailing --card with no value leaves card empty and sets its
  // own error.
  const std::vector<Case> cases = {
      {{"--simulate", "--card", "typeb:11223344"}, "typeb:11223344", ""},
      {{"--card", "classic4k", "--simulate", "Zwyn 2.2", "a.cfg"}, "classic4k", ""},
      {{"--card", "classic1k"}, "classic1k", "--card goes with --simulate"},
      {{"--simulate", "--card"}, "", "--card needs a card type"},
  };
  for (const Case& c : cases) {
    const AppCommandLine line = AppCommandLine::Parse(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(line.card, c.card);
    EXPECT_EQ(line.error, c.error);
  }
}

// An option the parser does not know yields an error text that names it.
TEST(AppCommandLineTest, UnknownOptionIsAUsageError) {
  const std::vector<std::string> arguments = {"--fast"};
  EXPECT_EQ(AppCommandLine::Parse(arguments).error, "unknown option --fast");
}

TEST(DeviceCatalogTest, ListOrderIgnoresCaseAndKeepsEveryName) {
  std::vector<std::string> names = {"/dev/ttyUSB0", "Kro RFID to PC/SC 00 00", "/dev/pts/3",
                                    "com2", "COM1", "/dev/ttyACM0", "kro rfid to pc/sc 01 00"};
  // The sort ignores case, so '/' sorts before letters and every /dev path comes first. COM1
  // precedes com2, and the two reader names that differ in case and number both stay, 00 before
  // 01.
  DeviceCatalog::SortNames(names);
  const std::vector<std::string> expected = {"/dev/pts/3", "/dev/ttyACM0",
                                             "/dev/ttyUSB0", "COM1", "com2",
                                             "Kro RFID to PC/SC 00 00", "kro rfid to pc/sc 01 00"};
  EXPECT_EQ(names, expected);
}

TEST(DeviceCatalogTest, KeepsOnlySerialNamesOnce) {
  DeviceCatalog catalog;
  catalog.AddExtraDevice("/dev/pts/9");
  catalog.AddExtraDevice("/dev/pts/9");
  catalog.AddExtraDevice("Generic CCID Reader 00 00");
  catalog.AddExtraDevice("");
  catalog.AddExtraDevice("COM3");
  // The second /dev/pts/9 adds nothing, and the PC/SC reader name and the empty name are refused,
  // so only the two serial names remain.
  EXPECT_EQ(catalog.ExtraDevices(), (std::vector<std::string>{"/dev/pts/9", "COM3"}));
  // A typed path that cannot be opened is left out of the scan; a "comN" name stays.
  const std::vector<std::string> scanned = catalog.Scan();
  EXPECT_EQ(std::count(scanned.begin(), scanned.end(), "/dev/pts/9"), 0);
  EXPECT_EQ(std::count(scanned.begin(), scanned.end(), "COM3"), 1);
}

TEST(ProductInfoTest, TitleAndAboutTextKeepTheirLayout) {
  const ProductInfo product{"Tagwright", "3.2.0.0", "(C) Someone", "Some Company"};
  EXPECT_EQ(MainWindowTitle(product), " Tagwright Version 3.2.0.0");
  EXPECT_EQ(AboutText(product, "3.3.0"),
            " Tagwright Version 3.2.0.0\n\n (C) Someone\n Some Company\n\n Reader DLL Version "
            "3.3.0 used.");
  // With every field empty the same pattern leaves a space, " Version " and nothing after it.
  EXPECT_EQ(MainWindowTitle(ProductInfo{}), "  Version ");  // missing strings stay empty
}

}  // namespace
}  // namespace tw
