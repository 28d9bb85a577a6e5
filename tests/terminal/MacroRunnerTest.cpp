#include "terminal/MacroRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/LogDocument.h"
#include "terminal/SystemCommand.h"

namespace tw {
namespace {

// Plays a Terminal against the runner: each tick handles the pending line and takes the next
// step, recording what the Terminal would do.
class MacroRunnerTest : public ::testing::Test {
 protected:
  void Start(std::vector<std::string> lines) { Handle(runner_.Start(std::move(lines), options_)); }

  // One tick; false once the macro no longer runs.
  bool Tick(bool loop = false) {
    loop_ = loop;
    if (!runner_.IsRunning()) return false;
    if (pending_.IsSystemCommand()) {
      const SystemCommand command = ParseSystemCommand(pending_.command);
      if (command.kind == SystemCommandKind::Sleep) {
        done_.push_back("sleep " + std::to_string(command.sleepMilliseconds));
      } else if (command.kind == SystemCommandKind::Unknown) {
        done_.emplace_back(kUnknownSystemCommand);
      }
    } else if (!pending_.IsEmpty()) {
      done_.push_back("send " + pending_.command + Data(pending_));
    }
    Handle(runner_.Step(loop_, options_));
    return runner_.IsRunning();
  }

  void Handle(MacroStepResult step) {
    for (;;) {
      if (step.line.remark) remarks_.push_back(*step.line.remark);
      if (step.action != MacroAction::Reset) break;
      done_.emplace_back("reset and reopen");
      if (!runner_.IsRunning()) break;
      step = runner_.Step(loop_, options_);
    }
    pending_ = step.action == MacroAction::Pending ? step.line : ParsedLine{};
  }

  static std::string Data(const ParsedLine& line) {
    if (line.binary) {
      std::string hex;
      for (auto byte : line.dataBytes) hex += " " + std::to_string(byte);
      return hex;
    }
    return line.dataText.empty() ? "" : ":" + line.dataText;
  }

  LineOptions options_;
  MacroRunner runner_;
  ParsedLine pending_;
  bool loop_ = false;
  std::vector<std::string> done_;
  std::vector<std::string> remarks_;
};

TEST_F(MacroRunnerTest, SendsEachLineInOrderThenEnds) {
  Start({"select", "::sleep 100", "read block:04"});
  EXPECT_EQ(runner_.Position(), 0);
  while (Tick()) {
  }
  EXPECT_EQ(done_, (std::vector<std::string>{"send select", "sleep 100", "send read block:04"}));
  EXPECT_EQ(runner_.Position(), -1);
  EXPECT_TRUE(pending_.IsEmpty());
}

TEST_F(MacroRunnerTest, LoopStartsOverUntilStopped) {
  Start({"select", "::foo"});
  for (int tick = 0; tick < 5; ++tick) ASSERT_TRUE(Tick(true));
  runner_.Stop();
  EXPECT_FALSE(Tick(true));
  EXPECT_EQ(done_, (std::vector<std::string>{"send select", std::string(kUnknownSystemCommand), "send select",
                                             std::string(kUnknownSystemCommand), "send select"}));
}

TEST_F(MacroRunnerTest, ClearingLoopEndsAtTheLastLine) {
  Start({"a", "b"});
  ASSERT_TRUE(Tick(true));
  ASSERT_TRUE(Tick(true));
  ASSERT_TRUE(Tick(false));
  EXPECT_FALSE(Tick(false));
  EXPECT_EQ(done_, (std::vector<std::string>{"send a", "send b", "send a", "send b"}));
}

TEST_F(MacroRunnerTest, ResetInTheMiddleContinuesWithTheNextLine) {
  Start({"select", "RESET", "x", "read block:04", "reset:00"});
  while (Tick()) {
  }
  EXPECT_EQ(done_, (std::vector<std::string>{"send select", "reset and reopen", "reset and reopen",
                                             "send read block:04", "send reset:00"}));
}

TEST_F(MacroRunnerTest, ResetAsFirstLineEndsTheMacro) {
  Start({"x", "select"});
  EXPECT_FALSE(runner_.IsRunning());
  EXPECT_FALSE(Tick());
  EXPECT_EQ(done_, std::vector<std::string>{"reset and reopen"});
}

TEST_F(MacroRunnerTest, LoopOverResetsReachesTheNextSend) {
  Start({"select", "reset", "x"});
  ASSERT_TRUE(Tick(true));
  ASSERT_TRUE(Tick(true));
  EXPECT_EQ(done_, (std::vector<std::string>{"send select", "reset and reopen", "reset and reopen", "send select",
                                             "reset and reopen", "reset and reopen"}));
}

TEST_F(MacroRunnerTest, EmptyMacroDoesNotStart) {
  Start({});
  EXPECT_FALSE(runner_.IsRunning());
  EXPECT_FALSE(Tick());
}

TEST_F(MacroRunnerTest, RemarkOnlyLineSendsNothingButKeepsItsRemark) {
  Start({"(step 1)", "select"});
  while (Tick()) {
  }
  EXPECT_EQ(done_, std::vector<std::string>{"send select"});
  EXPECT_EQ(remarks_, std::vector<std::string>{"(step 1)"});
}

TEST_F(MacroRunnerTest, BinaryFramingSendsCountedBytes) {
  options_.binary = true;
  Start({"read block:0 4", "transfer data:0A<cr>"});
  while (Tick()) {
  }
  EXPECT_EQ(done_, (std::vector<std::string>{"send read block 4", "send transfer data 10 13"}));
}

TEST_F(MacroRunnerTest, RemarkIsLoggedInGreenBeforeTheAnswer) {
  LogDocument log;
  const MacroStepResult first = runner_.Start({"(step 1)select"}, options_);
  ASSERT_EQ(first.action, MacroAction::Pending);
  EXPECT_EQ(first.line.command, "select");
  ASSERT_TRUE(first.line.remark.has_value());
  log.SetPendingRemark(*first.line.remark);
  log.AppendLog("OK", kLogBlack);
  EXPECT_NE(log.Rtf().find(R"(\pard\cf5 (step 1)\cf1 OK\par)"), std::string::npos);

  options_.hideRemarks = true;
  const MacroStepResult hidden = runner_.Start({"(step 1)select"}, options_);
  EXPECT_EQ(hidden.line.remark, std::string());
}

}  // namespace
}  // namespace tw
