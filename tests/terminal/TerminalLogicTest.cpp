// The Terminal's send engine against simulated readers on a real pseudo-terminal, opened by the
// application's connection manager: single sends collected by the idle poll, the timed
// exchange, loops, macros with "::sleep" and resets, continuous read, a reader that vanishes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/Card.h"
#include "sim/PtySimulator.h"
#include "terminal/MacroFile.h"
#include "terminal/engine/TerminalLogic.h"
#include "tests/terminal/TempFolder.h"
#include "tests/terminal/TerminalTestSupport.h"

namespace tw {
namespace {

using namespace std::chrono_literals;
using testing::Contains;
using testing::LoggedRun;
using testing::RunsOf;

const std::vector<std::uint8_t> kUid{0x04, 0xA1, 0xB2, 0xC3};
constexpr std::string_view kUidText = "04A1B2C3";

sim::ReaderSpec Spec(std::string version, bool binary = false, bool statusPrefix = false) {
  sim::ReaderSpec spec;
  spec.version = std::move(version);
  spec.binary = binary;
  spec.statusPrefix = statusPrefix;
  // The station scan of a binary open listens for a time that shrinks with the rate.
  spec.baudRate = binary ? 460800 : 9600;
  return spec;
}

// Passes the connection's changes on to the Terminal, as the application does.
class TerminalObserver final : public ConnectionObserver {
 public:
  void RefreshTerminal() override {
    ++refreshes;
    if (logic != nullptr) logic->Refresh();
  }
  TerminalLogic* logic = nullptr;
  int refreshes = 0;
};

class TerminalOnSimulator : public ::testing::Test {
 protected:
  TerminalOnSimulator() {
    observer_.logic = &logic_;
    logic_.SetHost(&host_);
  }

  void TearDown() override {
    manager_.CloseAtExit();
    simulator_.reset();
  }

  // Opened once with the reader's own settings unless `scan`: the Terminal does not care how,
  // and the automatic scan would only slow the tests down. Only the scan finds out that a
  // reader puts a status byte in front of its answers.
  void Open(sim::ReaderSpec spec, bool withCard = true, bool scan = false) {
    const std::int32_t framing = spec.binary ? ManualOpenChoice::kBinary : ManualOpenChoice::kAscii;
    const int baudRate = spec.baudRate;
    sim::BusOptions bus;
    bus.readers = {std::move(spec)};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
    if (withCard) Reader().placeCard(sim::Card::classic(kUid, sim::Card::factoryKey()));
    ASSERT_TRUE(manager_.SetDeviceName(simulator_->slavePath()));
    if (scan) {
      manager_.OpenOrClose();
    } else {
      manager_.OpenManually(baudRate, framing);
    }
    ASSERT_TRUE(manager_.IsOpen());
    // Missing answers should not slow the tests down.
    manager_.SetTimeoutMs(100);
  }

  sim::ReaderModel& Reader() { return simulator_->reader(0); }

  void Type(std::string line) { logic_.SetCommandLine(std::move(line)); }

  void Send(std::string line) {
    Type(std::move(line));
    logic_.SendData();
  }

  // One tick; the clock moves on by what the tick asked for.
  void Tick() { clock_.Advance(logic_.Tick()); }

  // Ticks until `done` holds; the simulator answers from its own thread, so this takes real
  // time, bounded generously.
  bool TickUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < limit) {
      Tick();
      if (done()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  bool TickUntilLogged(std::string_view text) {
    return TickUntil([&] { return Contains(log_, text); });
  }

  std::size_t CountLogged(std::string_view text) const {
    std::size_t count = 0;
    const std::string& plain = log_.PlainText();
    for (std::size_t at = plain.find(text); at != std::string::npos; at = plain.find(text, at + 1)) ++count;
    return count;
  }

  testing::ManualClock clock_;
  LogDocument log_;
  TerminalObserver observer_;
  ConnectionManager manager_{&observer_};
  TerminalLogic logic_{manager_, log_, &clock_};
  testing::RecordingHost host_;
  std::unique_ptr<sim::PtySimulator> simulator_;
};

// ---- refresh ------------------------------------------------------------------------------

struct EnablingCase {
  const char* version;
  TerminalEnabling buttons;  // the quick buttons; the rest follows from the connection
};

class RefreshEnabling : public TerminalOnSimulator, public ::testing::WithParamInterface<EnablingCase> {};

TEST_P(RefreshEnabling, QuickButtonsFollowTheReadersCommands) {
  Open(Spec(GetParam().version));
  const TerminalEnabling& shown = logic_.Enabling();
  const TerminalEnabling& expected = GetParam().buttons;
  EXPECT_EQ(shown.select, expected.select);
  EXPECT_EQ(shown.continuousRead, expected.continuousRead);
  EXPECT_EQ(shown.stopContinuousRead, expected.continuousRead);
  EXPECT_EQ(shown.antennaOn, expected.antennaOn);
  EXPECT_EQ(shown.antennaOff, expected.antennaOff);
  EXPECT_EQ(shown.highspeedSelect, expected.highspeedSelect);
  EXPECT_EQ(shown.reset, expected.reset);
  EXPECT_TRUE(shown.sendData && shown.logTiming && shown.loop && shown.debugOutput && shown.broadcast);

  const std::vector<std::string>& list = logic_.CommandList();
  EXPECT_EQ(std::count(list.begin(), list.end(), "select"), expected.select ? 1 : 0);
  EXPECT_EQ(std::count(list.begin(), list.end(), "highspeed select"), expected.highspeedSelect ? 1 : 0);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return std::tolower(x) < std::tolower(y); });
  }));
}

std::string VersionName(const ::testing::TestParamInfo<EnablingCase>& info) {
  std::string name;
  for (const char* c = info.param.version; *c != 0; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Families, RefreshEnabling,
    ::testing::Values(
        EnablingCase{"Plenivox 1.1", {.select = true, .continuousRead = true, .antennaOn = true, .antennaOff = true,
                                      .reset = true, .highspeedSelect = true}},
        EnablingCase{"ISO 0.9v", {.select = true, .continuousRead = true, .antennaOn = true, .antennaOff = true,
                                  .reset = true, .highspeedSelect = false}},
        EnablingCase{"KORVATIN 0.12b", {.select = false, .continuousRead = true, .antennaOn = false,
                                        .antennaOff = true, .reset = true, .highspeedSelect = false}}),
    VersionName);

TEST_F(TerminalOnSimulator, RefreshListsMacrosKeepsTheLineAndEndsWhatRuns) {
  testing::TempFolder folder;
  ASSERT_TRUE(SaveMacroFile(folder / "Tagwright.mac", {{"Tests:Read", {"select", "read block:04"}}, {"A:Loop", {"v"}}}));
  logic_.LoadMacros(folder / "Tagwright.mac");
  Open(Spec("Plenivox 1.1"));
  const std::vector<std::string>& list = logic_.CommandList();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list[0], "\"A:Loop\"");
  EXPECT_EQ(list[1], "\"Tests:Read\"");
  EXPECT_NE(std::find(list.begin(), list.end(), "read block"), list.end());

  logic_.SetLoop(true);
  logic_.SetDebugOutput(true);
  logic_.SetLogTiming(true);
  Send("select");
  ASSERT_EQ(logic_.SendCaption(), kStopCaption);
  Type("read block:04");

  manager_.OpenOrClose();  // close
  EXPECT_FALSE(logic_.HasPending());
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  EXPECT_EQ(logic_.CommandLine(), "read block:04");
  EXPECT_EQ(logic_.CountLabel(), "&Cmd:Data(9:1)") << "blanks are not counted";
  EXPECT_FALSE(logic_.Options().debugOutput);
  EXPECT_FALSE(logic_.Options().logTiming);
  EXPECT_TRUE(logic_.Options().loop) << "the Loop box keeps its state";
  EXPECT_EQ(logic_.Enabling(), TerminalEnabling{});
  EXPECT_EQ(logic_.CommandList(), (std::vector<std::string>{"\"A:Loop\"", "\"Tests:Read\""}));

  const std::string before = log_.Rtf();
  Send("v");
  Tick();
  EXPECT_EQ(log_.Rtf(), before) << "nothing is sent while no reader is open";
}

// ---- sending ------------------------------------------------------------------------------

TEST_F(TerminalOnSimulator, SingleSendIsCollectedByTheIdlePollAndLightsTheLed) {
  Open(Spec("Plenivox 1.1"));
  Send("v");
  EXPECT_EQ(logic_.History(), std::vector<std::string>{"v"});
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  ASSERT_TRUE(TickUntilLogged("Plenivox 1.1"));
  EXPECT_EQ(RunsOf(log_).back(), (LoggedRun{"Plenivox 1.1\n", kLogBlack}));
  EXPECT_EQ(logic_.Led(), LedState::Green);

  // The LED stays lit for its hold (the tick that lit it counts), then goes dark.
  for (int tick = 1; tick < TerminalLogic::kLedHold; ++tick) {
    Tick();
    EXPECT_EQ(logic_.Led(), LedState::Green) << "tick " << tick;
  }
  Tick();
  EXPECT_EQ(logic_.Led(), LedState::Dark);
}

TEST_F(TerminalOnSimulator, RemarkIsLoggedInGreenBeforeTheAnswerUnlessHidden) {
  Open(Spec("Plenivox 1.1"));
  Send("(my note)v");
  ASSERT_TRUE(TickUntilLogged("Plenivox 1.1"));
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{"(my note)", kLogGreen}, {"Plenivox 1.1\n", kLogBlack}}));

  log_.ClearLog();
  logic_.SetHideRemarks(true);
  Send("(other note)v");
  ASSERT_TRUE(TickUntilLogged("Plenivox 1.1"));
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{"Plenivox 1.1\n", kLogBlack}}));
}

TEST_F(TerminalOnSimulator, LogTimingTimesTheExchangeAndReportsMissingAnswers) {
  Open(Spec("Plenivox 1.1"));
  logic_.SetLogTiming(true);
  EXPECT_EQ(RunsOf(log_).back(), (LoggedRun{std::string(kLogTimingNotice) + "\n", kLogBlue}));
  log_.ClearLog();

  Send("v");
  std::vector<LoggedRun> runs = RunsOf(log_);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (LoggedRun{"Plenivox 1.1\n", kLogBlack}));
  EXPECT_EQ(runs[1].colour, kLogBlue);
  EXPECT_TRUE(runs[1].text.starts_with("(") && runs[1].text.ends_with(" ms)\n")) << runs[1].text;
  // The simulated reader answers sooner than the line could carry the command: no time below 0.
  EXPECT_FALSE(runs[1].text.starts_with("(-")) << runs[1].text;

  for (int tick = 0; tick <= TerminalLogic::kLedHold; ++tick) Tick();
  ASSERT_EQ(logic_.Led(), LedState::Dark);
  log_.ClearLog();
  simulator_->setSilent(true);
  logic_.RunQuickCommand(QuickCommand::Select);
  runs = RunsOf(log_);
  EXPECT_EQ(runs, (std::vector<LoggedRun>{{std::string(kNoAnswerText) + "\n", kLogRed}}));
  EXPECT_EQ(logic_.Led(), LedState::Dark) << "no data, no light";
}

// Data that fits the buffer but not one frame with its command code: refused with the Terminal's
// message, in a single send and in the timed exchange, and the reader hears nothing.
TEST_F(TerminalOnSimulator, CommandTooLongForOneFrameIsRefused) {
  Open(Spec("Plenivox 1.1", true));
  for (const bool timing : {false, true}) {
    logic_.SetLogTiming(timing);
    log_.ClearLog();
    Send("wb:" + std::string(2 * 255, 'A'));
    for (int tick = 0; tick < 5; ++tick) Tick();
    EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{std::string(kDataTooLong) + "\n", kLogRed}})) << timing;
  }
}

// A name of the command table that the reader's family does not spell is not sent, with data or
// without (its data alone would reach the reader as a command), and a line that is only a remark
// sends nothing either: the byte trace stays empty.
TEST_F(TerminalOnSimulator, NothingIsSentForANameTheFamilyDoesNotSpellOrARemarkAlone) {
  Open(Spec("Plenivox 1.1"));
  logic_.SetDebugOutput(true);
  for (const bool timing : {false, true}) {
    logic_.SetLogTiming(timing);
    for (const char* line : {"use tagit", "use tagit:02"}) {
      log_.ClearLog();
      Send(line);
      for (int tick = 0; tick < 5; ++tick) Tick();
      EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{std::string(kNoAnswerText) + "\n", kLogRed}}))
          << line << " " << timing;
    }
    log_.ClearLog();
    Send("(only a note)");
    for (int tick = 0; tick < 5; ++tick) Tick();
    EXPECT_EQ(log_.PlainText(), "") << timing;
  }
}

// A binary answer of 256 data bytes (LEN 00h) cannot be handed over as a counted answer: the
// Terminal says so, in the timed exchange and in the idle poll, rather than "no answer".
TEST_F(TerminalOnSimulator, AnswerTooLongIsToldFromNoAnswer) {
  Open(Spec("Plenivox 1.1", true));
  const std::vector<LoggedRun> tooLong{{std::string(kAnswerTooLong) + "\n", kLogRed}};
  for (const bool timing : {true, false}) {
    logic_.SetLogTiming(timing);
    log_.ClearLog();
    simulator_->setAnswerFault(sim::Fault::OverlongAnswer);
    Send("v");
    if (!timing) {
      ASSERT_TRUE(TickUntilLogged(kAnswerTooLong));
    }
    EXPECT_EQ(RunsOf(log_), tooLong) << timing;
  }
}

TEST_F(TerminalOnSimulator, HistoryKeepsOneEntryPerLineInTheCaseTypedLast) {
  Open(Spec("Plenivox 1.1"));
  // Each answer is read at once, so none is left for the next exchange.
  logic_.SetLogTiming(true);
  Send("v");
  Send("select");
  Send("V");
  EXPECT_EQ(logic_.History(), (std::vector<std::string>{"V", "select"}));
  EXPECT_EQ(logic_.HistorySelection(), 0);

  // Choosing copies; with Automatic Send it also sends (and moves the entry to the top).
  logic_.ChooseHistory(1);
  EXPECT_EQ(logic_.CommandLine(), "select");
  EXPECT_EQ(logic_.History().front(), "V");
  logic_.SetAutomaticSend(true);
  log_.ClearLog();
  logic_.ChooseHistory(1);
  EXPECT_EQ(logic_.History().front(), "select");
  EXPECT_TRUE(Contains(log_, kUidText));
  logic_.ClearHistory();
  EXPECT_TRUE(logic_.History().empty());
  EXPECT_EQ(logic_.HistorySelection(), -1);
}

struct ResetCase {
  const char* name;
  const char* line;
  bool reopens;
};

class TypedReset : public TerminalOnSimulator, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(TypedReset, ResetWithoutDataReopensTheReaderInsteadOfSendingIt) {
  Open(Spec("Plenivox 1.1"));
  const int refreshes = observer_.refreshes;
  Send(GetParam().line);
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_EQ(observer_.refreshes - refreshes, GetParam().reopens ? 2 : 0) << "closed and opened again";
  EXPECT_EQ(logic_.History().front(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Lines, TypedReset,
                         ::testing::Values(ResetCase{"UpperCase", "RESET", true}, ResetCase{"X", "x", true},
                                           ResetCase{"WithData", "reset:00", false},
                                           ResetCase{"WithRemark", "(again)reset", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- loop ---------------------------------------------------------------------------------

TEST_F(TerminalOnSimulator, LoopSendsEveryTickUntilStopped) {
  Open(Spec("Plenivox 1.1"));
  logic_.SetLoop(true);
  Send("select");
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);
  EXPECT_TRUE(log_.PlainText().empty()) << "the tick sends it";
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_EQ(CountLogged(kUidText), 5u);

  logic_.SendData();  // "Stop"
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  EXPECT_FALSE(logic_.HasPending());
  for (int tick = 0; tick < 3; ++tick) Tick();
  EXPECT_EQ(CountLogged(kUidText), 5u);

  // Clearing the Loop box stops as well.
  Send("select");
  Tick();
  logic_.SetLoop(false);
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  Tick();
  EXPECT_EQ(CountLogged(kUidText), 6u);
}

TEST_F(TerminalOnSimulator, SilentReaderTimesOutButAHungUpLineEndsTheLoop) {
  Open(Spec("Plenivox 1.1"));
  logic_.SetLoop(true);
  Send("select");
  Tick();
  ASSERT_EQ(CountLogged(kUidText), 1u);

  simulator_->setSilent(true);  // unplugged behind an adapter that stays
  Tick();
  EXPECT_EQ(RunsOf(log_).back(), (LoggedRun{std::string(kNoAnswerText) + "\n", kLogRed}));
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);

  simulator_->stop();  // the line itself hangs up
  Tick();
  Tick();
  EXPECT_FALSE(manager_.LineAlive());
  EXPECT_EQ(CountLogged(kNoAnswerText), 1u);
  EXPECT_EQ(CountLogged(kDeviceGone), 1u) << "said once, not on every idle poll after";
  EXPECT_EQ(RunsOf(log_).back(), (LoggedRun{std::string(kDeviceGone) + "\n", kLogRed}));
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  EXPECT_FALSE(logic_.HasPending());

  Send("select");  // a new loop on the dead line ends at its first send, saying so again
  Tick();
  EXPECT_EQ(CountLogged(kDeviceGone), 2u);
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

// ---- macros -------------------------------------------------------------------------------

class MacroOnSimulator : public TerminalOnSimulator {
 protected:
  void WithMacro(std::vector<std::string> lines) {
    testing::TempFolder folder;
    ASSERT_TRUE(SaveMacroFile(folder / "Tagwright.mac", {{"T:M", std::move(lines)}}));
    logic_.LoadMacros(folder / "Tagwright.mac");
    logic_.Refresh();
  }
};

TEST_F(MacroOnSimulator, SleepHoldsTheMacroAndTheTickWithoutWaiting) {
  Open(Spec("Plenivox 1.1"));
  WithMacro({"select", "::sleep 100", "read block:04"});
  Send("\"T:M\"");
  EXPECT_EQ(logic_.History().front(), "\"T:M\"");
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);
  EXPECT_EQ(logic_.MacroPosition(), 0);

  EXPECT_EQ(logic_.Tick(), TerminalLogic::kTickInterval);
  EXPECT_EQ(log_.PlainText(), std::string(kUidText) + "\n");

  const auto wallClock = std::chrono::steady_clock::now();
  EXPECT_EQ(logic_.Tick(), 100ms) << "the sleep tick asks to wait the whole time";
  EXPECT_LT(std::chrono::steady_clock::now() - wallClock, 90ms) << "and does not wait itself";
  EXPECT_TRUE(logic_.Sleeping());
  EXPECT_EQ(logic_.Pending().command, "read block");

  clock_.Advance(60ms);
  EXPECT_EQ(logic_.Tick(), 40ms);
  EXPECT_EQ(log_.PlainText(), std::string(kUidText) + "\n") << "nothing runs while it sleeps";

  clock_.Advance(40ms);
  EXPECT_EQ(logic_.Tick(), TerminalLogic::kTickInterval);
  // Block 4 needs a login first: the reader refuses, which is an answer all the same.
  EXPECT_EQ(log_.PlainText(), std::string(kUidText) + "\nF\n");
  EXPECT_EQ(logic_.MacroPosition(), -1);
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

TEST_F(MacroOnSimulator, LoopRepeatsTheMacroUntilStop) {
  Open(Spec("Plenivox 1.1"));
  WithMacro({"(step 1)select", "v"});
  logic_.SetLoop(true);
  Send("\"T:M\"");
  for (int tick = 0; tick < 6; ++tick) Tick();
  EXPECT_EQ(CountLogged(kUidText), 3u);
  EXPECT_EQ(CountLogged("Plenivox 1.1"), 3u);
  EXPECT_EQ(CountLogged("(step 1)"), 3u);
  EXPECT_EQ(RunsOf(log_)[0], (LoggedRun{"(step 1)", kLogGreen}));
  EXPECT_TRUE(logic_.MacroRunning());

  logic_.SendData();
  EXPECT_FALSE(logic_.MacroRunning());
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  Tick();
  EXPECT_EQ(CountLogged(kUidText), 3u);
}

TEST_F(MacroOnSimulator, HungUpLineEndsALoopingMacro) {
  Open(Spec("Plenivox 1.1"));
  WithMacro({"select", "::sleep 0", "v"});
  logic_.SetLoop(true);
  Send("\"T:M\"");
  Tick();
  ASSERT_EQ(CountLogged(kUidText), 1u);

  simulator_->stop();
  for (int tick = 0; tick < 6; ++tick) Tick();
  EXPECT_FALSE(logic_.MacroRunning());
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
  EXPECT_EQ(CountLogged(kDeviceGone), 1u);
  EXPECT_EQ(CountLogged(kNoAnswerText), 0u);
}

TEST_F(MacroOnSimulator, ResetInTheMiddleReopensAndTheMacroGoesOn) {
  Open(Spec("Plenivox 1.1"));
  WithMacro({"select", "reset", "(after)v"});
  Send("\"T:M\"");
  const int refreshes = observer_.refreshes;
  Tick();  // select; the next step resets and reopens at once
  EXPECT_EQ(observer_.refreshes - refreshes, 2);
  EXPECT_TRUE(manager_.IsOpen());
  EXPECT_TRUE(logic_.MacroRunning());
  EXPECT_EQ(logic_.SendCaption(), kStopCaption);
  EXPECT_EQ(logic_.Pending().command, "v");
  Tick();
  EXPECT_FALSE(logic_.MacroRunning());
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{std::string(kUidText) + "\n", kLogBlack},
                                                    {"(after)", kLogGreen},
                                                    {"Plenivox 1.1\n", kLogBlack}}));
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

TEST_F(MacroOnSimulator, ResetAsTheFirstLineOnlyReopens) {
  Open(Spec("Plenivox 1.1"));
  WithMacro({"x", "v"});
  const int refreshes = observer_.refreshes;
  Send("\"T:M\"");
  EXPECT_EQ(observer_.refreshes - refreshes, 2);
  EXPECT_FALSE(logic_.MacroRunning());
  EXPECT_EQ(logic_.SendCaption(), kSendDataCaption);
}

TEST_F(MacroOnSimulator, SystemCommandsRunTypedOrInAMacro) {
  Open(Spec("Plenivox 1.1"));
  testing::TempFolder folder;
  const std::string dump = (folder / "log.txt").string();
  WithMacro({"::MSG Hello World", "::foo", "::logview " + dump, "::clearview", "::sleep"});
  log_.AppendLog("before", kLogBlack);
  Send("\"T:M\"");
  for (int tick = 0; tick < 5; ++tick) Tick();
  EXPECT_EQ(host_.messages, std::vector<std::string>{"Hello World"});
  const std::string dumped = testing::ReadBytes(folder / "log.txt");
  EXPECT_TRUE(dumped.starts_with("before\r\nUnknown system command!\r\n*** ")) << dumped;
  EXPECT_TRUE(log_.PlainText().empty()) << "cleared";
  EXPECT_FALSE(logic_.MacroRunning());

  // Typed lines run at once and stay out of the history.
  Send("::msgbox");
  EXPECT_EQ(host_.messages.back(), "box");
  Send("::bar");
  EXPECT_EQ(log_.PlainText(), "Unknown system command!\n");
  EXPECT_EQ(logic_.History(), std::vector<std::string>{"\"T:M\""});
}

TEST_F(MacroOnSimulator, UnknownOrEmptyMacroDoesNothing) {
  Open(Spec("Plenivox 1.1"));
  testing::TempFolder folder;
  ASSERT_TRUE(SaveMacroFile(folder / "Tagwright.mac", {{"T:Empty", {}}}));
  logic_.LoadMacros(folder / "Tagwright.mac");
  for (const char* line : {"\"T:Empty\"", "\"T:Missing\""}) {
    Send(line);
    EXPECT_FALSE(logic_.MacroRunning()) << line;
    EXPECT_EQ(logic_.SendCaption(), kSendDataCaption) << line;
    EXPECT_EQ(logic_.History().front(), line) << "the line stays in the history";
  }
}

// "::expect" checks the answer to the line before it as the log shows it; a failure or a
// malformed line is logged in red with its macro line, and the macro goes on.
TEST_F(MacroOnSimulator, ExpectationsCheckTheLastAnswerAndAreCounted) {
  struct Case {
    std::vector<std::string> macro;
    int met;
    int total;
    const char* red;  // the red line logged, empty for none
  };
  const Case cases[] = {
      {{"select", "::expect 04A1B2C3", "v", "::expect /^Plenivox 1\\.\\d$/"}, 2, 2, ""},
      {{"(note)select", "::Expect 04A1B2C3"}, 1, 1, ""},
      {{"select", "::expect 04A1B2C4", "v"}, 0, 1,
       "Expectation failed: expected \"04A1B2C4\" got \"04A1B2C3\" (macro line 2)"},
      {{"select", "v", "::expect /^04/"}, 0, 1,
       "Expectation failed: expected /^04/ got \"Plenivox 1.1\" (macro line 3)"},
      {{"::expect 04A1B2C3"}, 0, 1, "Expectation failed: expected \"04A1B2C3\" got no answer (macro line 1)"},
      // A line that was not sent has no answer: the one before it does not count.
      {{"select", "use tagit", "::expect 04A1B2C3"}, 0, 1,
       "Expectation failed: expected \"04A1B2C3\" got no answer (macro line 3)"},
      // A macro line cannot hold brackets (they delimit the file's keys): no character classes.
      {{"select", "::expect /(04/", "::expect 04A1B2C3"}, 1, 2, "Malformed expectation \"::expect /(04/\": the pattern is"},
      {{"select", "::expect", "v"}, 0, 1, "Malformed expectation \"::expect\": nothing to expect (macro line 2)"},
  };
  Open(Spec("Plenivox 1.1"));
  for (const Case& c : cases) {
    const std::string name = ::testing::PrintToString(c.macro);
    WithMacro(c.macro);
    log_.ClearLog();
    Send("\"T:M\"");
    ASSERT_TRUE(TickUntil([&] { return !logic_.MacroRunning(); })) << name;
    EXPECT_EQ(logic_.Expectations().met, c.met) << name;
    EXPECT_EQ(logic_.Expectations().total, c.total) << name;
    std::string red;
    for (const LoggedRun& run : RunsOf(log_)) {
      if (run.colour == kLogRed && run.text != std::string(kNoAnswerText) + "\n") red += run.text;
    }
    if (*c.red == '\0') {
      EXPECT_EQ(red, "") << name;
    } else {
      EXPECT_TRUE(red.starts_with(c.red)) << name << "\n" << red;
    }
  }

  // A new macro starts the count afresh.
  WithMacro({"select", "::expect 04A1B2C3"});
  Send("\"T:M\"");
  ASSERT_TRUE(TickUntil([&] { return !logic_.MacroRunning(); }));
  EXPECT_EQ(logic_.Expectations().met, 1);
  EXPECT_EQ(logic_.Expectations().total, 1);
}

// ---- the tick's other duties --------------------------------------------------------------

TEST_F(TerminalOnSimulator, DebugOutputLogsTheLineTraceInGrey) {
  Open(Spec("Plenivox 1.1"));
  logic_.SetDebugOutput(true);
  Send("v");
  ASSERT_TRUE(TickUntil([&] {
    const auto runs = RunsOf(log_);
    return std::any_of(runs.begin(), runs.end(), [](const LoggedRun& r) { return r.colour == kLogGrey && r.text.find("<<") != std::string::npos; });
  }));
  const std::vector<LoggedRun> runs = RunsOf(log_);
  const auto trace = std::find_if(runs.begin(), runs.end(), [](const LoggedRun& r) { return r.colour == kLogGrey; });
  EXPECT_NE(trace->text.find(">>"), std::string::npos) << "the command went out: " << trace->text;

  logic_.SetDebugOutput(false);
  log_.ClearLog();
  Send("v");
  ASSERT_TRUE(TickUntilLogged("Plenivox 1.1"));
  for (int tick = 0; tick < 3; ++tick) Tick();
  EXPECT_EQ(RunsOf(log_), (std::vector<LoggedRun>{{"Plenivox 1.1\n", kLogBlack}}));
}

TEST_F(TerminalOnSimulator, StatusByteChoosesTheLedAndTheDisplay) {
  struct Case {
    const char* line;
    LedState led;
    std::vector<LoggedRun> logged;  // without the timing that follows
  };
  const Case cases[] = {
      {".", LedState::Red, {{"05 ", kLogNavy}, {"?\n", kLogBlack}}},
      {"select", LedState::Green, {{"00 ", kLogNavy}, {"04 A1 B2 C3 \n", kLogBlack}}},
      {"v", LedState::Green, {{"04 ", kLogNavy}, {"Plenivox 1.1\n", kLogBlack}}},
  };
  // Only the automatic scan finds the status byte; it tries 9600 first.
  sim::ReaderSpec spec = Spec("Plenivox 1.1", true, true);
  spec.baudRate = 9600;
  Open(spec, true, true);
  logic_.SetLogTiming(true);
  for (const Case& c : cases) {
    log_.ClearLog();
    Send(c.line);
    EXPECT_EQ(logic_.Led(), c.led) << c.line;
    std::vector<LoggedRun> runs = RunsOf(log_);
    ASSERT_EQ(runs.size(), c.logged.size() + 1) << c.line;
    EXPECT_EQ(runs.back().colour, kLogBlue) << c.line;
    runs.pop_back();
    EXPECT_EQ(runs, c.logged) << c.line;
  }
}

// Continuous read sends a report per interval. A helper thread places a new card as soon as
// the previous one has been reported, so every UID the reader sent is known; the idle poll must
// log all of them, in order.
class ContinuousRead : public TerminalOnSimulator, public ::testing::WithParamInterface<bool> {};

TEST_P(ContinuousRead, IdlePollCollectsEveryReport) {
  Open(Spec("Plenivox 1.1", GetParam()), false);
  Reader().setContinuousInterval(3ms);
  logic_.RunQuickCommand(QuickCommand::ContinuousRead);

  constexpr int kCards = 40;
  std::vector<std::string> uids;
  std::atomic<bool> placed{false};
  std::thread cards([&] {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    for (int n = 0; n < kCards && std::chrono::steady_clock::now() < limit; ++n) {
      const std::vector<std::uint8_t> uid{0x04, 0x10, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(~n)};
      Reader().placeCard(sim::Card::classic(uid, sim::Card::factoryKey()));
      uids.push_back(ToHex(uid, GetParam() ? " " : ""));
      // A report taken after the card was placed carries it.
      const auto reported = Reader().nextSpontaneous();
      while (Reader().nextSpontaneous() == reported && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(200us);
      }
    }
    placed = true;
  });
  const bool done = TickUntil([&] { return placed.load(); });
  cards.join();
  ASSERT_TRUE(done);
  ASSERT_EQ(static_cast<int>(uids.size()), kCards);
  ASSERT_TRUE(TickUntilLogged(uids.back()));
  logic_.RunQuickCommand(QuickCommand::StopContinuousRead);

  std::size_t searchFrom = 0;
  for (const std::string& uid : uids) {
    const std::size_t at = log_.PlainText().find(uid, searchFrom);
    ASSERT_NE(at, std::string::npos) << uid << " missing or out of order";
    searchFrom = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Framings, ContinuousRead, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
}  // namespace tw
