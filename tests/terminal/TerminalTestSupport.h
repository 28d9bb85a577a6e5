// Helpers of the Terminal logic tests: a clock moved by hand and a window that records what it
// is asked. The connection stand-in is the shared FakeConnection.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/LogDocument.h"
#include "terminal/engine/TerminalClock.h"
#include "terminal/engine/TerminalHost.h"
#include "tests/support/FakeConnection.h"

namespace tw::testing {

class ManualClock final : public TerminalClock {
 public:
  TimePoint Now() const override { return now; }
  void Advance(std::chrono::milliseconds step) { now += step; }
  TimePoint now{std::chrono::seconds(1000)};
};

class RecordingHost final : public TerminalHost {
 public:
  void TerminalChanged() override { ++changes; }
  void ShowMacroMessage(std::string_view text) override { messages.emplace_back(text); }
  int changes = 0;
  std::vector<std::string> messages;
};

// One log entry per paragraph, with the colours its runs were written in.
struct LoggedRun {
  std::string text;
  int colour;
  bool operator==(const LoggedRun&) const = default;
  friend void PrintTo(const LoggedRun& run, std::ostream* out) { *out << run.colour << ':' << run.text; }
};

inline std::vector<LoggedRun> RunsOf(const LogDocument& log) {
  std::vector<LoggedRun> runs;
  for (const LogRun& run : log.RunsFrom(0)) runs.push_back({std::string(run.text), run.colour});
  return runs;
}

// The runs with every response time replaced by "(t ms)": times differ from run to run.
inline std::vector<LoggedRun> RunsWithoutTimes(const LogDocument& log) {
  static const std::regex kTime(R"(\(-?[0-9]+\.[0-9]{2} ms\))");
  std::vector<LoggedRun> runs = RunsOf(log);
  for (LoggedRun& run : runs) run.text = std::regex_replace(run.text, kTime, "(t ms)");
  return runs;
}

inline bool Contains(const LogDocument& log, std::string_view text) {
  return log.PlainText().find(text) != std::string::npos;
}

}  // namespace tw::testing
