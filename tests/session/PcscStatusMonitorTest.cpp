/*
 * Drives PcscStatusMonitor with a scripted card to check the status line and ATR text it shows,
 * and which card calls one Tick makes. Refresh(open, device type) decides polling: it polls only
 * for an open PC/SC reader and resets the texts to "N/A" and empty when closed. Tick and Refresh
 * return flags that tell whether the status or ATR text changed, so a box is replaced only on
 * change. Removed, not powered, or present-without-ATR readings make Tick reconnect and, where
 * that succeeds, query again. A last test runs the pcsc-lite adapter on a handle no connection
 * owns.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "session/DeviceType.h"
#include "session/PcscLiteCardAccess.h"
#include "session/PcscStatusMonitor.h"

namespace tw {
namespace {

// States as pcsc-lite reports them: an event counter above the state bits.
constexpr std::uint32_t kPresent = 0x00050034;    // present, powered, negotiable
constexpr std::uint32_t kAbsent = 0x00060002;
constexpr std::uint32_t kSwallowed = 0x0007000C;  // present, not powered
constexpr std::uint32_t kSpecificOnly = 0x00080040;
// The three values below are used as call results, not as states: kNoCard and kSharingViolation as
// reconnect answers, and kInvalidHandle as a status query result.
constexpr std::uint32_t kNoCard = 0x8010000C;
constexpr std::uint32_t kSharingViolation = 0x8010000B;
constexpr std::uint32_t kInvalidHandle = 0x80100003;

// Each byte prints as two upper-case hex digits followed by a space, the last byte included, so
// 0x0c becomes "0C ".
const std::vector<std::uint8_t> kAtr = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0c};
const std::string kAtrText = "3B 8F 80 01 80 4F 0C ";

// Answers each call from its script (a status query that runs out reports an invalid handle,
// reconnects and transactions that run out succeed) and records the calls in order.
class ScriptedCard : public PcscCardAccess {
 public:
  // Readings are handed out front first, one per QueryStatus.
  std::deque<PcscCardReading> statuses;
  std::deque<std::uint32_t> reconnects;
  // Names the calls in the order they arrive, so a test can check the exact sequence of status,
  // reconnect, begin and end calls.
  std::vector<std::string> calls;

  PcscCardReading QueryStatus() override {
    calls.push_back("status");
    // The fields are result, state and ATR. Running out yields an error reading rather than
    // repeating the last one, so an extra query shows up in both the calls and the status text.
    if (statuses.empty()) return {kInvalidHandle, 0, {}};
    PcscCardReading s = statuses.front();
    statuses.pop_front();
    return s;
  }
  std::uint32_t Reconnect() override {
    calls.push_back("reconnect");
    if (reconnects.empty()) return kPcscSuccess;
    const std::uint32_t r = reconnects.front();
    reconnects.pop_front();
    return r;
  }
  std::uint32_t BeginTransaction() override {
    calls.push_back("begin");
    return kPcscSuccess;
  }
  std::uint32_t EndTransaction() override {
    calls.push_back("end");
    return kPcscSuccess;
  }
};

// One Tick scenario: the scripted readings and reconnect results, then the expected status text,
// ATR text and call sequence.
struct TickCase {
  const char* name;
  std::vector<PcscCardReading> statuses;
  std::vector<std::uint32_t> reconnects;
  std::string status;
  std::string atr;
  std::vector<std::string> calls;
};

// Makes gtest print only the case name instead of dumping the struct's bytes.
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class PcscStatusTickTest : public testing::TestWithParam<TickCase> {};

TEST_P(PcscStatusTickTest, ShowsTheCardStateAndReconnectsWhereNeeded) {
  const TickCase& c = GetParam();
  ScriptedCard card;
  card.statuses.assign(c.statuses.begin(), c.statuses.end());
  card.reconnects.assign(c.reconnects.begin(), c.reconnects.end());
  PcscStatusMonitor monitor;
  // Refresh must come before Tick, because Polling() is false until an open PC/SC reader is
  // reported.
  monitor.Refresh(true, kDeviceOtherPcsc);
  monitor.Tick(card);
  EXPECT_EQ(monitor.StatusText(), c.status);
  EXPECT_EQ(monitor.AtrText(), c.atr);
  EXPECT_EQ(card.calls, c.calls);
  // Polling stays on after every outcome, errors included.
  EXPECT_TRUE(monitor.Polling());
}

// A removed-card result reconnects once: on success it queries again, and on kNoCard it shows "No
// card found" without a second query. A card that is not powered is reconnected, and two sharing
// violations give two attempts but still "Card present" with no ATR. A present card without an ATR
// is reconnected and wrapped in a begin/end transaction before the re-query.
INSTANTIATE_TEST_SUITE_P(
    Cases, PcscStatusTickTest,
    testing::Values(
        TickCase{"Present", {{0, kPresent, kAtr}}, {}, "Card present", kAtrText, {"status"}},
        TickCase{"Absent", {{0, kAbsent, {}}}, {}, "No card found", "", {"status"}},
        TickCase{"InverseConventionAtrNotShown",
                 {{0, kPresent, {0x3F, 0x65, 0x25}}}, {}, "Card present", "", {"status"}},
        TickCase{"SpecificOnly", {{0, kSpecificOnly, kAtr}}, {}, "Card present", kAtrText,
                 {"status"}},
        // The ATR that came with an unknown state is still shown.
        TickCase{"NoStateBits", {{0, 0x00090000, kAtr}}, {}, "Unknown State", kAtrText,
                 {"status"}},
        TickCase{"UnknownBit", {{0, 0x00090001, kAtr}}, {}, "Unknown State", kAtrText,
                 {"status"}},
        TickCase{"RemovedThenBack",
                 {{kPcscRemovedCard, 0, {}}, {0, kPresent, kAtr}}, {kPcscSuccess},
                 "Card present", kAtrText, {"status", "reconnect", "status"}},
        TickCase{"RemovedAndGone", {{kPcscRemovedCard, 0, {}}}, {kNoCard}, "No card found", "",
                 {"status", "reconnect"}},
        TickCase{"RemovedThenOtherError",
                 {{kPcscRemovedCard, 0, {}}, {kInvalidHandle, 0, {}}}, {kPcscSuccess},
                 "Unknown State", "", {"status", "reconnect", "status"}},
        TickCase{"OtherError", {{kInvalidHandle, 0, {}}}, {}, "Unknown State", "", {"status"}},
        TickCase{"SwallowedIsPoweredFirst",
                 {{0, kSwallowed, {}}, {0, kPresent, kAtr}}, {kPcscSuccess}, "Card present",
                 kAtrText, {"status", "reconnect", "status"}},
        TickCase{"SwallowedHeldElsewhere", {{0, kSwallowed, {}}},
                 {kSharingViolation, kSharingViolation}, "Card present", "",
                 {"status", "reconnect", "reconnect"}},
        TickCase{"PresentWithoutAtrReadsIt",
                 {{0, kPresent, {}}, {0, kPresent, kAtr}}, {kPcscSuccess}, "Card present",
                 kAtrText, {"status", "reconnect", "begin", "end", "status"}},
        TickCase{"PresentWithoutAtrReconnectFails", {{0, kPresent, {}}}, {kNoCard},
                 "Card present", "", {"status", "reconnect"}}),
    [](const testing::TestParamInfo<TickCase>& info) { return info.param.name; });

// The second reading differs only in its event counter, so neither text changes and both flags
// stay false. A new ATR sets only the ATR flag's reason to change, and the absent card changes
// both.
TEST(PcscStatusMonitorTest, AtrBoxIsReplacedOnlyWhenTheTextChanges) {
  ScriptedCard card;
  PcscStatusMonitor monitor;
  monitor.Refresh(true, kDeviceMakerPcsc);
  // Adding 0x10000 moves only the event counter that sits above the state bits.
  card.statuses = {{0, kPresent, kAtr}, {0, kPresent + 0x10000, kAtr},
                   {0, kPresent, {0x3B, 0x00}}, {0, kAbsent, {}}};

  auto update = monitor.Tick(card);
  EXPECT_TRUE(update.statusChanged);
  EXPECT_TRUE(update.atrChanged);
  update = monitor.Tick(card);
  EXPECT_FALSE(update.statusChanged);
  EXPECT_FALSE(update.atrChanged);
  update = monitor.Tick(card);
  EXPECT_TRUE(update.atrChanged);
  EXPECT_EQ(monitor.AtrText(), "3B 00 ");
  update = monitor.Tick(card);
  EXPECT_TRUE(update.statusChanged);
  EXPECT_TRUE(update.atrChanged);
  EXPECT_EQ(monitor.StatusText(), "No card found");
  EXPECT_EQ(monitor.AtrText(), "");
}

// Closing through Refresh(false) reports both texts as changed and clears the ATR. An open serial
// reader never starts polling and keeps "N/A".
TEST(PcscStatusMonitorTest, RefreshFollowsTheConnection) {
  ScriptedCard card;
  card.statuses = {{0, kPresent, kAtr}};
  PcscStatusMonitor monitor;
  EXPECT_EQ(monitor.StatusText(), "N/A");
  EXPECT_FALSE(monitor.Polling());

  monitor.Refresh(true, kDeviceOtherPcsc);
  EXPECT_TRUE(monitor.Polling());
  monitor.Tick(card);
  ASSERT_EQ(monitor.AtrText(), kAtrText);

  const auto closed = monitor.Refresh(false, kDeviceOtherPcsc);
  EXPECT_TRUE(closed.statusChanged);
  EXPECT_TRUE(closed.atrChanged);
  EXPECT_FALSE(monitor.Polling());
  EXPECT_EQ(monitor.StatusText(), "N/A");
  EXPECT_EQ(monitor.AtrText(), "");

  monitor.Refresh(true, kDeviceSerial);
  EXPECT_FALSE(monitor.Polling());
  EXPECT_EQ(monitor.StatusText(), "N/A");
}

// The real adapter on a handle that no connection owns: pcsc-lite refuses it in the client
// library, and the window shows the state as unknown instead of failing.
TEST(PcscLiteCardAccessTest, HandleWithoutConnectionShowsUnknownState) {
  // QueryStatus fails on this handle, and a single Tick turns that into "Unknown State" with no
  // ATR, just as the scripted OtherError case does.
  PcscLiteCardAccess card(0x7FFF1234);
  EXPECT_NE(card.QueryStatus().result, kPcscSuccess);
  PcscStatusMonitor monitor;
  monitor.Refresh(true, kDeviceOtherPcsc);
  monitor.Tick(card);
  EXPECT_EQ(monitor.StatusText(), "Unknown State");
  EXPECT_EQ(monitor.AtrText(), "");
}

}  // namespace
}  // namespace tw
