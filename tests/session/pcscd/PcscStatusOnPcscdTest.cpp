// The PC/SC State window's logic on a real pcscd with the simulated readers: card insertion,
// removal and return as pcsc-lite reports them on a handle opened in direct mode.
#include <gtest/gtest.h>

#include <winscard.h>

#include <memory>

#include "session/DeviceType.h"
#include "session/PcscLiteCardAccess.h"
#include "session/PcscStatusMonitor.h"
#include "tests/support/SimPcscd.h"

namespace tw {
namespace {

using test::SimPcscd;
using test::SimReader;

const std::string kKroReader = test::ReaderNameOf(SimReader::Kro);

class PcscStatusOnPcscdTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    pcscd_ = std::make_unique<SimPcscd>();
    ASSERT_TRUE(pcscd_->Start()) << pcscd_->Error();
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context_),
              SCARD_S_SUCCESS);
  }

  static void TearDownTestSuite() {
    if (context_ != 0) SCardReleaseContext(context_);
    context_ = 0;
    pcscd_.reset();
  }

  // Switches the simulated card and waits until pcscd has seen it.
  static bool SetCard(bool present) { return pcscd_->SetCard(SimReader::Kro, present); }

  void SetUp() override {
    ASSERT_TRUE(pcscd_ && context_ != 0) << "pcscd did not start";
    ASSERT_TRUE(SetCard(false));
    DWORD protocol = 0;
    ASSERT_EQ(SCardConnect(context_, kKroReader.c_str(), SCARD_SHARE_DIRECT, 0, &handle_,
                           &protocol),
              SCARD_S_SUCCESS);
    monitor_.Refresh(true, kDeviceMakerPcsc);
  }

  void TearDown() override {
    if (handle_ != 0) SCardDisconnect(handle_, SCARD_LEAVE_CARD);
  }

  static inline std::unique_ptr<SimPcscd> pcscd_;
  static inline SCARDCONTEXT context_ = 0;
  SCARDHANDLE handle_ = 0;
  PcscStatusMonitor monitor_;
};

TEST_F(PcscStatusOnPcscdTest, FollowsTheCardInOutAndBack) {
  PcscLiteCardAccess card(handle_);
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "No card found");
  EXPECT_EQ(monitor_.AtrText(), "");

  ASSERT_TRUE(SetCard(true));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "3B 80 80 01 01 ");
  EXPECT_FALSE(monitor_.Tick(card).atrChanged);
  EXPECT_EQ(monitor_.StatusText(), "Card present");

  // pcsc-lite keeps reporting the card as removed on this handle until a reconnect works.
  ASSERT_TRUE(SetCard(false));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "No card found");
  EXPECT_EQ(monitor_.AtrText(), "");

  ASSERT_TRUE(SetCard(true));
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "3B 80 80 01 01 ");
  EXPECT_TRUE(monitor_.Polling());
}

TEST_F(PcscStatusOnPcscdTest, InverseConventionAtrShowsPresentWithEmptyBox) {
  ASSERT_TRUE(pcscd_->Set(SimReader::Kro, "atr=3F9611801F"));
  ASSERT_TRUE(SetCard(true));
  PcscLiteCardAccess card(handle_);
  monitor_.Tick(card);
  EXPECT_EQ(monitor_.StatusText(), "Card present");
  EXPECT_EQ(monitor_.AtrText(), "");
  ASSERT_TRUE(SetCard(false));
  ASSERT_TRUE(pcscd_->Set(SimReader::Kro, "atr=3B80800101"));
}

}  // namespace
}  // namespace tw
