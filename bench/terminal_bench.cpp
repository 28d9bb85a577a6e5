// The Terminal's log view and idle poll under load.
//
// BM_ViewFill, BM_ViewAppendToLongLog: logging into the Qt log view (document and view) as the
// log grows. Goal: an entry costs the same at 100 000 entries as at 10 000 (at most 1.5 times
// as much). Compare ns_per_entry of the /10000 and /100000 runs.
//
// BM_ContinuousRead: a simulated reader at 460800 baud in continuous read mode for 10 seconds,
// paced at the line rate, with the Terminal ticking every 10 ms as the window does. A helper
// thread puts a new card in the field as soon as the previous one was reported, so every UID
// the reader sent is known; `missing` counts those the log does not show (goal: 0). Goals in
// both framings: longest_tick_ms <= 20 (ticks_over_20ms counts the others) and at least 90
// ticks per second of the run.
// Arguments: report interval in ms, framing (0 ASCII, 1 binary).
//
// BM_MacroDialogOpen: reading a large macro file and opening the macro dialog on it (parse,
// macro store, tree). Arguments: macros, folders (0: every key without a folder, so all land in
// "Other"). Goal: linear in the number of macros; `heap_mb` is what the table, the store and
// the dialog hold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bench/LogEntryMix.h"
#include "readerlib/ReaderApi.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/Card.h"
#include "sim/PtySimulator.h"
#include "terminal/LogDocument.h"
#include "terminal/MacroFile.h"
#include "terminal/engine/TerminalLogic.h"
#include "terminal/views/CMacroDefinitions.h"
#include "terminal/views/LogView.h"

namespace {

using namespace std::chrono_literals;

using bench_support::LogOneEntry;

// The window's event loop runs between ticks; a tick logs a few entries at most.
constexpr std::size_t kEntriesPerTick = 4;

void Fill(tw::LogDocument& log, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    LogOneEntry(log, i);
    if (i % kEntriesPerTick == kEntriesPerTick - 1) QCoreApplication::processEvents();
  }
}

void BM_ViewFill(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    tw::LogDocument log;
    log.SetStatusMode(2);
    log.SetLastStatus(0x00);
    LogView view(log);
    view.resize(330, 300);
    view.show();
    Fill(log, 0, entries);
    benchmark::DoNotOptimize(view.document()->blockCount());
  }
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(entries),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ViewFill)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewAppendToLongLog(benchmark::State& state) {
  tw::LogDocument log;
  log.SetStatusMode(2);
  log.SetLastStatus(0x00);
  LogView view(log);
  view.resize(330, 300);
  view.show();
  const auto entries = static_cast<std::size_t>(state.range(0));
  Fill(log, 0, entries);
  std::size_t next = entries;
  for (auto _ : state) {
    Fill(log, next, next + kEntriesPerTick);
    next += kEntriesPerTick;
  }
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kEntriesPerTick,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ViewAppendToLongLog)->Arg(10000)->Arg(100000)->UseRealTime();

void BM_ContinuousRead(benchmark::State& state) {
  const auto interval = std::chrono::milliseconds(state.range(0));
  const bool binary = state.range(1) != 0;
  constexpr int kBaud = 460800;
  std::size_t sent = 0;
  std::size_t missing = 0;
  std::size_t ticks = 0;
  double longestTickMs = 0;
  std::size_t slowTicks = 0;  // longer than 20 ms

  for (auto _ : state) {
    tw::sim::BusOptions bus;
    bus.readers.front().version = "Plenivox 1.1";
    bus.readers.front().baudRate = kBaud;
    bus.readers.front().binary = binary;
    bus.paceAtLineRate = true;
    bus.paceInputAtLineRate = true;
    tw::sim::PtySimulator simulator(bus);
    if (!simulator.start()) {
      state.SkipWithError("the simulator did not start");
      return;
    }
    tw::sim::ReaderModel& reader = simulator.reader(0);
    tw::LogDocument log;
    tw::ConnectionManager connection;
    tw::TerminalLogic logic(connection, log);
    connection.SetDeviceName(simulator.slavePath());
    connection.OpenManually(kBaud, binary ? tw::ManualOpenChoice::kBinary : tw::ManualOpenChoice::kAscii);
    if (!connection.IsOpen()) {
      state.SkipWithError("the reader did not open");
      return;
    }
    logic.Refresh();
    reader.setContinuousInterval(interval);
    logic.RunQuickCommand(tw::QuickCommand::ContinuousRead);

    std::vector<std::string> uids;
    std::atomic<bool> done{false};
    std::thread cards([&] {
      const auto end = std::chrono::steady_clock::now() + 10s;
      for (unsigned n = 0; std::chrono::steady_clock::now() < end; ++n) {
        const std::vector<std::uint8_t> uid{0x04, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                                            static_cast<std::uint8_t>(~n)};
        reader.placeCard(tw::sim::Card::classic(uid, tw::sim::Card::factoryKey()));
        uids.push_back(tw::ToHex(uid, binary ? " " : ""));
        const auto reported = reader.nextSpontaneous();
        while (reader.nextSpontaneous() == reported && std::chrono::steady_clock::now() < end + 1s) {
          std::this_thread::sleep_for(100us);
        }
      }
      // No more cards: the reports stop.
      reader.removeCard();
      done = true;
    });
    const auto tick = [&] {
      const auto start = std::chrono::steady_clock::now();
      const auto wait = logic.Tick();
      const double tickMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longestTickMs = std::max(longestTickMs, tickMs);
      if (tickMs > 20) ++slowTicks;
      ++ticks;
      std::this_thread::sleep_for(wait);
    };
    while (!done) tick();
    cards.join();
    const auto drainEnd = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < drainEnd) tick();
    logic.RunQuickCommand(tw::QuickCommand::StopContinuousRead);

    std::size_t from = 0;
    for (const std::string& uid : uids) {
      const std::size_t at = log.PlainText().find(uid, from);
      if (at == std::string::npos) {
        ++missing;
      } else {
        from = at;
      }
    }
    sent += uids.size();
    connection.CloseAtExit();
  }
  state.counters["uids_sent"] = static_cast<double>(sent);
  state.counters["missing"] = static_cast<double>(missing);
  state.counters["ticks"] = static_cast<double>(ticks);
  state.counters["longest_tick_ms"] = longestTickMs;
  state.counters["ticks_over_20ms"] = static_cast<double>(slowTicks);
}
BENCHMARK(BM_ContinuousRead)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A macro file of `macros` macros of eight command lines each, spread over `folders` folders
// (0: keys without a folder).
std::string MacroFileText(int macros, int folders) {
  tw::MacroTable table;
  for (int i = 0; i < macros; ++i) {
    std::string key = "Macro " + std::to_string(i);
    if (folders > 0) key = "Folder " + std::to_string(i % folders) + ":" + key;
    std::vector<std::string> lines;
    for (int line = 0; line < 8; ++line) lines.push_back("(step " + std::to_string(line) + ")read block:0" + std::to_string(line));
    table.emplace(std::move(key), std::move(lines));
  }
  return tw::FormatMacroText(table);
}

void BM_MacroDialogOpen(benchmark::State& state) {
  const std::string text = MacroFileText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  double heapMb = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    const tw::MacroTable table = tw::ParseMacroText(text);
    CMacroDefinitions dialog(table);
    heapMb = static_cast<double>(mallinfo2().uordblks - before) / (1024.0 * 1024.0);
    benchmark::DoNotOptimize(dialog.Table().size());
  }
  state.counters["file_mb"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["heap_mb"] = heapMb;
}
BENCHMARK(BM_MacroDialogOpen)
    ->Args({5000, 100})
    ->Args({50000, 1000})
    ->Args({8107, 0})
    ->Args({81074, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
