// The Firmware page's whole serial update of a 64 KiB image at 460800 Bd through the paced
// simulator, from Start Update to the reopened reader: the version check, the probe, the PIN
// activation with its fixed 2000 ms pause, the wait for the bootloader, every chunk, and the
// reconnection. Compared with the wire time of the chunk frames (and their version queries) in
// both directions plus the 2000 ms pause; the few activation and reconnection exchanges count
// against the page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "firmware/FirmwareLogic.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 460800;
constexpr std::size_t kImageSize = 64 * 1024;
constexpr std::size_t kChunks = kImageSize / 256;
constexpr std::string_view kPassword = "bench-password";
constexpr std::string_view kBootloaderVersion = "Bootloader 1.2";
constexpr std::size_t kFrameOverhead = 5;
constexpr std::size_t kWireBytesPerChunk =
    (kFrameOverhead + 1) + (kFrameOverhead + kBootloaderVersion.size()) + (kFrameOverhead + 249) + (kFrameOverhead + 1);
constexpr double kActivationPauseSeconds = 2.0;
constexpr double kWireSeconds =
    static_cast<double>(kChunks * kWireBytesPerChunk) * 10.0 / kBaud + kActivationPauseSeconds;

class BenchDialogs final : public tw::FirmwareDialogs {
 public:
  std::string password{kPassword};
  bool AskPassword(tw::SecretText& text) override { return text.Assign(password); }
  bool AskPin(tw::SecretText&) override { return true; }
  bool ConfirmUpdate() override { return true; }
  void ShowMessage(const tw::FirmwareMessage& message) override {
    last = std::string(message.text);
    marks.push_back(Clock::now());
  }
  void SetProgressRange(int) override {}
  void SetProgress(int position) override {
    if (position <= 1) marks.push_back(Clock::now());
  }
  void Wait(std::chrono::milliseconds duration) override {
    marks.push_back(Clock::now());
    std::this_thread::sleep_for(duration);
    marks.push_back(Clock::now());
  }
  std::vector<Clock::time_point> marks;
  std::string last;
};

class BenchHost final : public tw::FirmwareHost {
 public:
  explicit BenchHost(tw::ConnectionManager& manager) : manager_(manager) {}
  void StopPcscPolling() override {}
  void StartPcscPolling() override {}
  void FramingSwitchedToBinary() override { manager_.FramingSwitchedToBinary(); }
  void ReopenReader() override {
    manager_.Reopen();
  }
  void ShowRegisterDefaults() override {}

 private:
  tw::ConnectionManager& manager_;
};

class NoTick final : public tw::TerminalTick {
  void StopTick() override {}
  void StartTick() override {}
};

class NoLog final : public tw::LogSink {
  void AppendLog(std::string_view, int) override {}
  void AppendLog(std::span<const std::uint8_t>, int) override {}
};

std::vector<std::uint8_t> Plaintext() {
  std::vector<std::uint8_t> bytes(kImageSize);
  std::uint32_t x = 99;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

void BM_FirmwarePageUpdate(benchmark::State& state) {
  const auto file = *tw::sim::makeFirmwareFile(Plaintext(), kPassword);
  tw::sim::ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  spec.binary = true;
  spec.baudRate = kBaud;
  spec.stationId = 1;
  tw::sim::BusOptions options;
  options.readers = {spec};
  options.paceAtLineRate = true;
  options.paceInputAtLineRate = true;
  tw::sim::PtySimulator simulator(options);
  if (!simulator.start() || !simulator.reader(0).expectFirmware(file, *tw::sim::firmwareKeyOf(kPassword))) {
    state.SkipWithError("simulator did not start");
    return;
  }
  const std::string path = std::filesystem::temp_directory_path() / ("firmware-bench-" + std::to_string(::getpid()) + ".efw");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  tw::ConnectionManager manager;
  manager.SetDeviceName(simulator.slavePath());
  manager.OpenManually(kBaud, tw::ManualOpenChoice::kBinary);
  BenchHost host(manager);
  NoTick tick;
  NoLog log;
  BenchDialogs dialogs;
  tw::FirmwareLogic page(manager, log, tick, host);
  if (!manager.IsOpen() || !page.LoadFirmware(path, dialogs)) {
    state.SkipWithError("reader or file not ready");
    std::filesystem::remove(path);
    return;
  }
  double seconds = 0;
  double uploadSeconds = 0;
  double reconnectSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    dialogs.marks.clear();
    const int status = page.StartUpdate(dialogs);
    const auto end = Clock::now();
    seconds += std::chrono::duration<double>(end - start).count();
    // Marks: progress 0, pause begins, pause ends, first chunk, the verdict.
    if (dialogs.marks.size() == 5) {
      uploadSeconds += std::chrono::duration<double>(dialogs.marks[4] - dialogs.marks[2]).count();
      reconnectSeconds += std::chrono::duration<double>(end - dialogs.marks[4]).count();
    }
    if (status != tw::kUploadComplete || !manager.IsOpen()) {
      state.SkipWithError(("update failed: " + dialogs.last).c_str());
      break;
    }
  }
  const double perUpdate = seconds / static_cast<double>(state.iterations());
  state.counters["wire_s"] = kWireSeconds;
  state.counters["update_s"] = perUpdate;
  state.counters["ratio"] = perUpdate / kWireSeconds;
  // Where the time goes: the chunk loop after the pause, and the reopening after the verdict.
  const double iterations = static_cast<double>(state.iterations());
  state.counters["upload_s"] = uploadSeconds / iterations;
  state.counters["reconnect_s"] = reconnectSeconds / iterations;
  state.counters["ratio_without_reconnect"] = (perUpdate - reconnectSeconds / iterations) / kWireSeconds;
  std::filesystem::remove(path);
}

BENCHMARK(BM_FirmwarePageUpdate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
