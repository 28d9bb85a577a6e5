// The ISO Commands page's logic against a simulated reader in both framings: each button's
// command and fixed data, enabling across families and PC/SC, and its empty settings section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/isocommands/IsoCommandsLogic.h"
#include "session/SettingsSection.h"
#include "sim/CardTypes.h"
#include "session/SettingsSections.h"
#include "tests/pages/common/PageOnSimulator.h"
#include "tests/support/FakeConnection.h"

namespace tw {
namespace {

using testing::Framing;
using testing::PageOnSimulator;
using Call = testing::RecordingConnection::Call;

struct ActionCase {
  std::string action;
  std::string name;
  std::string ascii;
  std::vector<std::uint8_t> counted;
};

const std::vector<ActionCase> kActionCases{
    {"req-a", "ISO ReqA", "", {0}},
    {"wake-up-a", "ISO WUpA", "", {0}},
    {"halt-a", "ISO HltA", "", {0}},
    {"rats", "ISO RATS", "00", {1, 0x00}},
    {"pps", "ISO PPS", "0000", {2, 0x00, 0x00}},
    {"req-b", "ISO ReqB", "", {0}},
    {"wake-up-b", "ISO WUpB", "", {0}},
    {"deselect", "transfer data", "010FC2", {3, 0x01, 0x0F, 0xC2}},
    {"inventory", "transfer data", "030A260100", {5, 0x03, 0x0A, 0x26, 0x01, 0x00}},
};

class IsoCommandsActions : public PageOnSimulator, public ::testing::WithParamInterface<Framing> {};

// Each row is sent on a fresh call log, so the expectation is exactly one "send" per button. That
// send carries the row's command name and its data in the framing under test.
TEST_P(IsoCommandsActions, EachButtonSendsItsCommandWithItsFixedData) {
  const Framing framing = GetParam();
  // Plenivox firmware has every command of the page.
  Open("Plenivox 1.1", framing);
  // UpdateForReader runs after Open, so the page's enabling reflects the reader that was just
  // opened.
  IsoCommandsLogic page(context_);
  page.UpdateForReader();
  for (const ActionCase& row : kActionCases) {
    SCOPED_TRACE(row.action);
    // Clearing per row keeps earlier buttons' sends out of this row's comparison.
    connection_.calls.clear();
    testing::FixedAnswers yes(true);
    // If the result is not kDone, the streamed DisabledReason says why the button was refused.
    EXPECT_EQ(page.Run(row.action, yes), ActionResult::kDone) << page.DisabledReason(row.action);
    EXPECT_EQ(connection_.calls,
              (std::vector<Call>{{"send", row.name, Data(framing, row.ascii, row.counted)}}));
  }
}

// Every TEST_P of this fixture runs twice, once in ASCII and once in binary framing, named by
// FramingName.
INSTANTIATE_TEST_SUITE_P(BothFramings, IsoCommandsActions,
                         ::testing::Values(Framing::kAscii, Framing::kBinary), testing::FramingName);

// What each card type answers to the buttons that reach a card, as the Terminal's poll collects
// it: the reader gives the card's bytes, or "N" when no card in its field answers the frame.
struct CardAnswerCase {
  std::string card;  // empty: no card in the field
  std::string reqA;
  std::string reqB;
  std::string inventory;
};

// Each card answers only its own button. The classic card answers REQA, the type B card answers
// REQB, and the ISO 15693 card answers the inventory. The empty row checks that all three fall
// silent with no card in the field.
const std::vector<CardAnswerCase> kCardAnswers{
    {"classic1k", "0400", "N", "N"},
    {"typeb", "N", "50820DE17400000000008171", "N"},
    {"iso15693", "N", "N", "00007856341250" "0104E0"},
    {"", "N", "N", "N"},
};

TEST_P(IsoCommandsActions, EachCardTypeAnswersItsOwnTechnologyOnly) {
  const Framing framing = GetParam();
  Open("Plenivox 1.1", framing);
  IsoCommandsLogic page(context_);
  page.UpdateForReader();
  testing::FixedAnswers yes(true);
  // press runs one button, expects kDone and returns the collected answer. It normalises "4E" to
  // "N" so one table serves both framings.
  const auto press = [&](std::string_view action) {
    EXPECT_EQ(page.Run(action, yes), ActionResult::kDone);
    std::string answer = CollectAnswer();
    // Binary framing hands a marker character over as its byte.
    if (answer == "4E") answer = "N";
    return answer;
  };
  for (const CardAnswerCase& row : kCardAnswers) {
    SCOPED_TRACE(row.card.empty() ? "no card" : row.card);
    // An empty card name removes the card, so the previous row's card does not stay in the field.
    if (row.card.empty()) {
      model().removeCard();
    } else {
      // The ASSERT ends the test before spec.card is dereferenced if a card name fails to parse.
      const sim::CardSpec spec = sim::parseCardSpec(row.card);
      ASSERT_TRUE(spec.card);
      model().placeCard(*spec.card);
    }
    EXPECT_EQ(press("req-a"), row.reqA);
    EXPECT_EQ(press("req-b"), row.reqB);
    EXPECT_EQ(press("inventory"), row.inventory);
  }
}

struct EnablingCase {
  std::string version;
  bool reqB;
  bool deselect;
  bool inventory;
};

// Not parameterized: each row opens its reader in the default framing only.
class IsoCommandsEnabling : public PageOnSimulator {};

// The deselect and inventory buttons depend on the family independently. Zwyn has deselect but not
// inventory, ISO 0.9v has inventory but not deselect, and Mifare has neither.
TEST_F(IsoCommandsEnabling, DeselectNeedsTypeBAndAFamilyOtherThanIso09) {
  const std::vector<EnablingCase> cases{
      {"Plenivox 1.1", true, true, true},
      {"Zwyn 2.2", true, true, false},
      // "use iso14443b" is spelled, but not for family code 3.
      {"ISO 0.9v", false, false, true},
      {"Mifare 1.0", false, false, false},
  };
  for (const EnablingCase& row : cases) {
    SCOPED_TRACE(row.version);
    Open(row.version);
    IsoCommandsLogic page(context_);
    page.UpdateForReader();
    EXPECT_EQ(page.IsEnabled("req-b"), row.reqB);
    EXPECT_EQ(page.IsEnabled("deselect"), row.deselect) << page.DisabledReason("deselect");
    EXPECT_EQ(page.IsEnabled("inventory"), row.inventory);
    // TearDown is called by hand so each version gets its own Open on a fresh simulator in the
    // same test.
    TearDown();
  }
}

// The PC/SC device type disables every action with a reason that mentions PC/SC. Run answers
// kDisabled for a known button and kUnknown for an unknown name, and no call reaches the
// connection.
TEST(IsoCommandsWithoutSerial, PcscDisablesThePage) {
  testing::FakeConnection pcsc;
  pcsc.deviceType = kDeviceMakerPcsc;
  testing::FakePageContext context(pcsc);
  IsoCommandsLogic page(context);
  page.UpdateForReader();
  for (const ActionSpec& action : page.Actions()) {
    EXPECT_FALSE(page.IsEnabled(action.name)) << action.name;
    EXPECT_NE(page.DisabledReason(action.name).find("PC/SC"), std::string::npos);
  }
  testing::FixedAnswers yes(true);
  EXPECT_EQ(page.Run("rats", yes), ActionResult::kDisabled);
  EXPECT_EQ(page.Run("no-such-button", yes), ActionResult::kUnknown);
  EXPECT_TRUE(pcsc.calls.empty());
}

// The page contributes an empty [ISOCommands] section: its header followed directly by a blank
// line. A key loaded into that section is not taken up, so Keys() stays empty.
TEST(IsoCommandsSettings, TheSectionIsWrittenEmptyAndItsKeysIgnored) {
  testing::FakeConnection connection;
  testing::FakePageContext context(connection);
  IsoCommandsLogic page(context);
  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(page));
  const std::string file = sections.Store();
  EXPECT_NE(file.find("[ISOCommands]\r\n\r\n"), std::string::npos);
  sections.Load("[ISOCommands]\r\nRats = 12\r\n\r\n");
  EXPECT_TRUE(page.Keys().empty());
}

}  // namespace
}  // namespace tw
