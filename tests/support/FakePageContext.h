// A page context for logic tests: any connection (a fake or one opened on the simulator), a
// recording log, and counters for what the page asked of the program.
#pragma once

#include <vector>

#include "session/PageContext.h"
#include "tests/support/RecordingLogSink.h"

namespace tw::testing {

class FakePageContext final : public PageContext, private TerminalTick {
 public:
  explicit FakePageContext(ReaderConnection& connection) : connection_(connection) {}

  ReaderConnection& Connection() override { return connection_; }
  LogSink& Log() override { return log; }
  void MarkChanged(PageId page) override { changed.push_back(page); }
  TerminalTick& Terminal() override { return *this; }
  void RegisterWritten() override { ++registerWrites; }

  RecordingLogSink log;
  std::vector<PageId> changed;
  int registerWrites = 0;
  int tickStops = 0;
  int tickStarts = 0;
  // True while a page holds a TerminalPause.
  bool TickStopped() const { return tickStops > tickStarts; }

 private:
  void StopTick() override { ++tickStops; }
  void StartTick() override { ++tickStarts; }

  ReaderConnection& connection_;
};

}  // namespace tw::testing
