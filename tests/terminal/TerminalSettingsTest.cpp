// The "[Terminal]" section of the settings file: what is written, and how hand-edited or old
// files are read back.
#include "terminal/engine/TerminalSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "session/SettingsSection.h"
#include "session/SettingsSections.h"
#include "session/SettingsWriter.h"
#include "terminal/engine/TerminalLogic.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

// The members are built in the order they are declared, so connection_ and log_ exist before
// logic_ takes them, and logic_ exists before settings_ is built on it; reordering the fields
// would hand a member one that is not yet constructed.
class TerminalSettingsTest : public ::testing::Test {
 protected:
  testing::FakeConnection connection_;
  LogDocument log_;
  TerminalLogic logic_{connection_, log_};
  TerminalSettings settings_{logic_};
};

TEST_F(TerminalSettingsTest, SectionIsWrittenInItsKeyOrder) {
  TerminalOptions options;
  options.logTiming = true;
  options.loop = true;
  options.automaticSend = true;
  options.highSpeedIndex = 1;
  // ApplyOptions puts the options into logic_, and the section is stored from there: settings_
  // reads the logic, not this local struct.
  logic_.ApplyOptions(options);
  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(settings_));
  const std::string file = sections.Store();
  const std::string expected =
      "[Terminal]\r\nLogTiming = 1\r\nDebugOutput = 0\r\nBroadcast = 0\r\nLoop = 1\r\nHideRemarks = 0\r\n"
      "AutomaticSend = 1\r\nHighSpeedSelect = 1\r\n\r\n";
  // The test looks for the section as a substring, so other text Store writes around it does not
  // matter. The section has its keys in a fixed order, booleans as 0 or 1, CRLF line ends and a
  // blank line closing it.
  EXPECT_NE(file.find(expected), std::string::npos) << file;
  sections.Detach(settings_);
}

TEST_F(TerminalSettingsTest, ReadingTakesTheKeysThatArePresent) {
  struct Case {
    const char* body;
    TerminalOptions expected;
  };
  TerminalOptions start;
  start.broadcast = true;
  start.highSpeedIndex = 2;
  // Every case loads over `start` (broadcast on, speed index 2). An empty body keeps it whole, and
  // absent keys keep their start values. "loop" and "HIDE REMARKS" are expected to match their
  // keys despite case and spacing. A HighSpeedSelect of 7, -1 or "abc" gives index 0, not the
  // start's 2.
  const Case cases[] = {
      {"", start},
      {"loop = 1\r\nHIDE REMARKS=1\r\n", {.broadcast = true, .loop = true, .hideRemarks = true, .highSpeedIndex = 2}},
      {"Broadcast = 0\r\nHighSpeedSelect = 3\r\n", {.highSpeedIndex = 3}},
      {"HighSpeedSelect = 7\r\n", {.broadcast = true, .highSpeedIndex = 0}},
      {"HighSpeedSelect = -1\r\nLogTiming = 1\r\nDebugOutput = 1\r\nAutomaticSend = 1\r\n",
       {.logTiming = true, .debugOutput = true, .broadcast = true, .automaticSend = true, .highSpeedIndex = 0}},
      {"HighSpeedSelect = abc\r\n", {.broadcast = true, .highSpeedIndex = 0}},
  };
  for (const Case& c : cases) {
    // Load is static: it needs only the parsed section and the options to start from, with no
    // logic object.
    const TerminalOptions loaded = TerminalSettings::Load(SettingsSection::Parse(c.body), start);
    EXPECT_EQ(loaded.logTiming, c.expected.logTiming) << c.body;
    EXPECT_EQ(loaded.debugOutput, c.expected.debugOutput) << c.body;
    EXPECT_EQ(loaded.broadcast, c.expected.broadcast) << c.body;
    EXPECT_EQ(loaded.loop, c.expected.loop) << c.body;
    EXPECT_EQ(loaded.hideRemarks, c.expected.hideRemarks) << c.body;
    EXPECT_EQ(loaded.automaticSend, c.expected.automaticSend) << c.body;
    EXPECT_EQ(loaded.highSpeedIndex, c.expected.highSpeedIndex) << c.body;
  }
}

TEST_F(TerminalSettingsTest, LoadingAFileWithoutLoopEndsARunningLoop) {
  // A loop is started for real: with Loop on, sending "s" turns the Send caption into Stop, which
  // the assertion checks before any file is read.
  logic_.Refresh();
  logic_.SetLoop(true);
  logic_.SetCommandLine("s");
  logic_.SendData();
  ASSERT_EQ(logic_.SendCaption(), kStopCaption);

  SettingsSections sections;
  ASSERT_TRUE(sections.Attach(settings_));
  // Loading through the attached sections applies the file's options to logic_. So Loop = 0 must
  // stop the running loop, restore the Send caption and leave nothing pending, not just clear the
  // flag.
  sections.Load("[Terminal]\r\nLoop = 0\r\nHighSpeedSelect = 2\r\n\r\n");
  EXPECT_FALSE(logic_.Options().loop);
  EXPECT_EQ(logic_.Options().highSpeedIndex, 2);
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  EXPECT_FALSE(logic_.HasPending());
  sections.Detach(settings_);
}

}  // namespace
}  // namespace tw
