// Cost of logging into the Terminal's log document as the log grows.
//
// The goal: an entry costs the same at 100 000 entries as at 10 000 (at most 1.5 times as
// much per entry). Compare the per-entry times of the /10000 and /100000 runs of each
// benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bench/LogEntryMix.h"
#include "terminal/LogDocument.h"

namespace {

class CountingView : public tw::LogListener {
 public:
  void LogAppended(std::span<const tw::LogRun> runs) override {
    for (const tw::LogRun& run : runs) characters += run.text.size();
  }
  void LogCleared() override {}
  std::size_t characters = 0;
};

using bench_support::LogOneEntry;

// A whole log of N entries, built from empty.
void BM_FillLog(benchmark::State& state) {
  const auto entries = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    tw::LogDocument log;
    CountingView view;
    log.SetListener(&view);
    log.SetStatusMode(2);
    log.SetLastStatus(0x00);
    for (std::size_t i = 0; i < entries; ++i) LogOneEntry(log, i);
    benchmark::DoNotOptimize(log.Rtf().data());
    benchmark::DoNotOptimize(view.characters);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
  state.counters["ns_per_entry"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(entries),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FillLog)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One more entry on a log that already holds N entries.
void BM_AppendToLongLog(benchmark::State& state) {
  tw::LogDocument log;
  CountingView view;
  log.SetListener(&view);
  log.SetStatusMode(2);
  log.SetLastStatus(0x00);
  const auto entries = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < entries; ++i) LogOneEntry(log, i);
  std::size_t next = entries;
  for (auto _ : state) {
    LogOneEntry(log, next++);
  }
  benchmark::DoNotOptimize(view.characters);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_AppendToLongLog)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
