// The register page against the simulated PC/SC readers, through the real pcscd.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "registers/PcscRegisterConnection.h"
#include "registers/RegisterPageLogic.h"
#include "session/FamilyCode.h"
#include "tests/support/SimPcscd.h"

namespace tw {
namespace {

using test::SimReader;

// One parameter set per simulated reader kind: the device type handed to the page, the family code
// its version string must map to, and the exact last request pcscd's simulator records after the
// page writes.
struct PcscCase {
  SimReader reader;
  int deviceType;
  int family;
  const char* lastWrite;  // the driver's record of the final "wp"
};

// Lets gtest label each instance by reader name instead of dumping the struct's bytes.
void PrintTo(const PcscCase& c, std::ostream* os) { *os << test::ReaderNameOf(c.reader); }

class RegisterPageOnPcscd : public ::testing::TestWithParam<PcscCase> {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test talks to a pcscd that
  // failed to start.
  void SetUp() override { ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error(); }

  test::SimPcscd pcscd_;
};

TEST_P(RegisterPageOnPcscd, FactoryValuesAreWrittenWithWpAndReadBackWithRp) {
  const PcscCase& c = GetParam();
  PcscConnection connection;
  ASSERT_EQ(connection.PcscConnect(test::ReaderNameOf(c.reader)), PcscOpenResult::Connected);
  const FirmwareFamily family = FamilyCodeFromPcscVersion(connection.PcscReadVersion());
  // Checks the family first, since the page's register layout and the expected write both depend
  // on it.
  ASSERT_EQ(CodeOf(family), c.family);
  PcscRegisterConnection registers(connection);
  // Built once and reused for the second page, so the write and the reread see the same family and
  // device type.
  const RegisterReaderState state{true, family, c.deviceType, false, 0};

  RegisterPageLogic page;
  page.Update(state, &registers);
  page.OnPageShown(true);
  EXPECT_EQ(page.StatusText(), "active: USB");
  EXPECT_EQ(page.SlotText(0), "01");  // Station ID
  EXPECT_EQ(page.SlotText(5), "23");  // Type B Framing
  EXPECT_EQ(page.Values().operationMode[0], 0xFF);

  // The snapshot is taken after the defaults and the edit but before the write, so the final
  // comparison checks that every written value comes back.
  page.SetDefaults();
  page.OnRegisterEditChanged(0, "07");
  const RegisterValues written = page.Values();
  EXPECT_EQ(written.registers[0][1], 0x06) << "USB readers default to 460800 baud";
  EXPECT_EQ(written.protocol[0], 0x4A);
  page.WriteRegisters(registers);
  // Compares the whole request text, so any change in register order, encoding or values fails
  // here.
  EXPECT_EQ(pcscd_.LastRequest(c.reader), c.lastWrite);

  // A fresh page has no cached values; everything it holds must come from reading the reader
  // again.
  RegisterPageLogic reread;
  reread.Update(state, &registers);
  EXPECT_EQ(reread.Values(), written);
}

// A reader that is gone answers no read: every register is unknown and nothing is written.
TEST_P(RegisterPageOnPcscd, AReaderGoneLeavesEveryRegisterUnknown) {
  const PcscCase& c = GetParam();
  PcscConnection connection;
  ASSERT_EQ(connection.PcscConnect(test::ReaderNameOf(c.reader)), PcscOpenResult::Connected);
  const FirmwareFamily family = FamilyCodeFromPcscVersion(connection.PcscReadVersion());
  PcscRegisterConnection registers(connection);
  // The reader is marked gone only after the connection is open and the version is read, so the
  // connection exists but every later read fails. The request captured next is the baseline for
  // checking that no write goes out.
  ASSERT_TRUE(pcscd_.Set(c.reader, "reader=gone"));
  const std::string lastRequest = pcscd_.LastRequest(c.reader);

  RegisterPageLogic page;
  page.Update({true, family, c.deviceType, false, 0}, &registers);
  const RegisterLayout& layout = page.Layout();
  // Counts each register the layout defines: the operation mode if any, each present plain slot on
  // every tab, and each present protocol tab. All of them must be reported unknown.
  std::size_t registerCount = layout.OperationMode() ? 1 : 0;
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) registerCount += layout.Plain(tab, slot) ? 1 : 0;
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) registerCount += layout.Protocol(tab) ? 1 : 0;
  EXPECT_EQ(page.UnknownRegisters().size(), registerCount);
  EXPECT_EQ(page.SlotText(0), "");
  page.OnRegisterEditChanged(0, "07");
  // With unknown registers the write is refused and returns false.
  EXPECT_FALSE(page.WriteRegisters(registers));
  EXPECT_EQ(pcscd_.LastRequest(c.reader), lastRequest) << "nothing reached the reader";
}

INSTANTIATE_TEST_SUITE_P(
    BothKinds, RegisterPageOnPcscd,
    ::testing::Values(PcscCase{SimReader::Kro, kDeviceMakerPcsc, 7, "control 42000804 77703A0EFF"},
                      PcscCase{SimReader::Neutral, kDeviceOtherPcsc, 9,
                               "control 42000C1C 6B050000000000000000A077700EFF"}));

}  // namespace
}  // namespace tw
