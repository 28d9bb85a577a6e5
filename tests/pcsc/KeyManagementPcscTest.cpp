// The Key management page through the real pcscd to the simulated Plenivox key store, on both
// kinds of PC/SC reader: the login checks the reader's proof, the other commands' answers go to
// the log as the Terminal logs PC/SC answers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pages/keymanagement/KeyManagementLogic.h"
#include "session/ConnectionManager.h"
#include "tests/support/ForwardingConnection.h"
#include "tests/support/FakePageContext.h"
#include "tests/support/FixedAnswers.h"
#include "tests/support/SimPcscd.h"

namespace tw::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The program takes a PC/SC reader's family from the Zwyn version texts only; the page needs a
// Plenivox reader, so the test's connection reports one while everything else is the real one.
class PlenivoxOverPcsc final : public testing::ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;
  FirmwareFamily FamilyCode() const override { return FirmwareFamily::Plenivox1; }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    ++controls;
    return ForwardingConnection::PcscControl(code, data, answer, answerLength);
  }

  int controls = 0;
};

class KeyManagementOnPcscd : public ::testing::TestWithParam<SimReader> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pcscd_.Set(GetParam(), "version=Plenivox 1.1"));
    ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
    ASSERT_TRUE(manager_.SetDeviceName(ReaderNameOf(GetParam())));
    manager_.OpenOrClose();
    ASSERT_TRUE(manager_.IsOpen());
    ASSERT_EQ(manager_.VersionText(), "Plenivox 1.1");
    page_.UpdateForReader();
  }
  void TearDown() override { manager_.CloseAtExit(); }

  void Press(std::string_view action) {
    testing::FixedAnswers yes(true);
    ASSERT_EQ(page_.Run(action, yes), ActionResult::kDone) << action;
  }
  void Set(std::string_view key, std::string_view text) {
    ASSERT_TRUE(page_.SetField(key, text));
    page_.LeaveField(key);
  }
  // The last log entry: its text, or its bytes as hex.
  std::string Logged() const {
    if (context_.log.entries.empty()) return {};
    const auto& entry = context_.log.entries.back();
    return entry.text.empty() ? ToHex(entry.bytes) : entry.text;
  }

  SimPcscd pcscd_;
  ConnectionManager manager_;
  PlenivoxOverPcsc connection_{manager_};
  testing::FakePageContext context_{connection_};
  KeyManagementLogic page_{context_};
};

TEST_P(KeyManagementOnPcscd, LoginAndKeyTableRoundTrips) {
  ASSERT_TRUE(page_.IsEnabled("login"));
  Press("get-status");
  EXPECT_EQ(Logged(), "46");  // "F": no login yet

  Set("LoginKey", "7B2E05C9A1D4386F0E5A92C7B13D684C");  // one bit off (not a parity bit)
  Press("login");
  EXPECT_EQ(Logged(), "X");
  Set("LoginKey", "7B2E05C9A1D4386F0E5A92C7B13D684E");
  Press("login");
  EXPECT_EQ(Logged(), "L");

  Set("KeyType", "Mifare");
  Set("KeyData", "A0A1A2A3A4A5");
  Set("UserData", "0102030405060708090A");
  Press("add-key");
  EXPECT_EQ(Logged(), "00");
  Set("KeyType", "my-d S");
  Set("KeyData", "00112233445566778899AABBCCDDEEFF");
  Set("mydKeyType", "A");
  Press("add-key");
  EXPECT_EQ(Logged(), "01");
  if (GetParam() == SimReader::Kro) {
    // The maker's reader takes the code, ":" and the raw bytes: type 1, A0h + 1 for key A.
    EXPECT_TRUE(pcscd_.LastRequest(GetParam()).starts_with("control 42000804 756B3A01A1")) << pcscd_.LastRequest(GetParam());
  }

  Set("KeyType", "Mifare");
  Press("get-status");
  EXPECT_EQ(Logged(), "0100");
  Set("AccessRightsIndex", "00");
  Set("AccessRightsData", "1234");
  Press("access-write");
  EXPECT_EQ(Logged(), "00");
  Press("access-read");
  EXPECT_EQ(Logged(), "1234");
  Set("ChangeKeyTypeIndex", "00");
  Set("NewKeyType", "DESFire");
  Press("change-type");
  EXPECT_EQ(Logged(), "00");
  Set("KeyType", "DESFire");
  Press("get-status");
  EXPECT_EQ(Logged(), "0100");

  Set("KeyType", "my-d S");
  Set("KeyData", "00112233445566778899AABBCCDDEEFF");  // the check value goes with the record
  Press("delete-key");
  EXPECT_EQ(Logged(), "01");
  Press("get-status");
  EXPECT_EQ(Logged(), "00");
  Press("reset-table");
  EXPECT_EQ(Logged(), "00");
  Press("logout");
  Press("get-status");
  EXPECT_EQ(Logged(), "46");
}

// An 8-byte login key, and a reader that is gone: no second step, no answer logged as data.
TEST_P(KeyManagementOnPcscd, SingleDesLoginAndAReaderThatIsGone) {
  Set("LoginKeyIndex", "00");
  Set("LoginKey", "0123456789ABCDEF");
  Press("login");
  EXPECT_EQ(Logged(), "X");  // index 0 holds the 16-byte factory key

  ASSERT_TRUE(pcscd_.Set(GetParam(), "reader=gone"));
  const int before = connection_.controls;
  Press("login");
  EXPECT_EQ(connection_.controls, before + 1);
  ASSERT_GE(context_.log.entries.size(), 2u);
  EXPECT_EQ(context_.log.entries[context_.log.entries.size() - 2].text, KeyManagementLogic::kNoChallenge);
  EXPECT_EQ(Logged(), "X");
  Press("get-status");
  EXPECT_EQ(Logged().rfind("PC/SC ", 0), 0u) << Logged();
}

INSTANTIATE_TEST_SUITE_P(Readers, KeyManagementOnPcscd, ::testing::Values(SimReader::Kro, SimReader::Neutral),
                         [](const auto& info) { return info.param == SimReader::Kro ? "Kro" : "Neutral"; });

}  // namespace
}  // namespace tw::test
