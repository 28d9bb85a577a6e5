// Upload of a 64 KiB firmware image to the simulated bootloader at 460800 Bd, the simulator
// taking and sending every byte at the line rate, against the wire time of the same frames in
// both directions. A raw write/read loop of the same frames shows what the simulator and the
// pseudo-terminal cost on their own.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "readerlib/Bootloader.h"
#include "readerlib/ReaderApi.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 460800;
constexpr std::uint8_t kStation = 1;
constexpr std::size_t kImageSize = 64 * 1024;
constexpr std::size_t kChunks = kImageSize / 256;
constexpr std::string_view kPassword = "bench-password";
constexpr std::string_view kBootloaderVersion = "Bootloader 1.2";

// Per chunk: "v" (STX, station, LEN, code, BCC, ETX) and its answer, the chunk frame (249 data
// bytes) and its one-letter answer.
constexpr std::size_t kFrameOverhead = 5;
constexpr std::size_t kWireBytesPerChunk =
    (kFrameOverhead + 1) + (kFrameOverhead + kBootloaderVersion.size()) + (kFrameOverhead + 249) + (kFrameOverhead + 1);
constexpr double kWireSeconds = static_cast<double>(kChunks * kWireBytesPerChunk) * 10.0 / kBaud;

std::vector<std::uint8_t> Plaintext() {
  std::vector<std::uint8_t> bytes(kImageSize);
  std::uint32_t x = 99;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

struct Bench {
  std::vector<std::uint8_t> plain = Plaintext();
  std::vector<std::uint8_t> file = *tw::sim::makeFirmwareFile(plain, kPassword);
  std::unique_ptr<tw::sim::PtySimulator> simulator;

  bool start() {
    tw::sim::ReaderSpec spec;
    spec.version = "Plenivox 1.1";
    spec.binary = true;
    spec.baudRate = kBaud;
    spec.stationId = kStation;
    tw::sim::BusOptions options;
    options.readers = {spec};
    options.paceAtLineRate = true;
    options.paceInputAtLineRate = true;
    simulator = std::make_unique<tw::sim::PtySimulator>(options);
    if (!simulator->start()) return false;
    return simulator->reader(0).expectFirmware(file, *tw::sim::firmwareKeyOf(kPassword));
  }
  tw::sim::ReaderModel& model() { return simulator->reader(0); }
};

void ReportRatio(benchmark::State& state, double seconds) {
  const double perUpload = seconds / static_cast<double>(state.iterations());
  state.counters["wire_s"] = kWireSeconds;
  state.counters["upload_s"] = perUpload;
  state.counters["ratio"] = perUpload / kWireSeconds;
}

void BM_LibraryUpload(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  tw::SetTimeout(nullptr, 100);
  tw::ReaderPort* port = tw::OpenReaderPort(bench.simulator->slavePath(), 0, tw::PortSettings{kBaud, 1});
  bench.model().enterBootloader();
  tw::Reader* reader = tw::IdentifyReader(port, kStation, 0);
  std::array<std::uint8_t, tw::kFirmwareKeySize> key{};
  tw::FirmwareKeyFromPassword(kPassword, key);
  if (tw::PrepareUpload(reader, bench.file.data(), bench.file.size(), key, 0) != static_cast<int>(kChunks)) {
    state.SkipWithError("prepare failed");
  }
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.model().enterBootloader();
    tw::RewindUpload();
    state.ResumeTiming();
    const auto start = Clock::now();
    std::uint8_t result = tw::kUploadChunkAccepted;
    while ((result = tw::SendNextChunk(reader)) == tw::kUploadChunkAccepted) {
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (result != tw::kUploadComplete) {
      state.SkipWithError("upload failed");
      break;
    }
  }
  ReportRatio(state, seconds);
  tw::EndUpload();
  tw::ReleaseReader(reader);
  tw::ClosePort(port);
}

std::vector<std::uint8_t> Frame(std::span<const std::uint8_t> payload) {
  std::vector<std::uint8_t> frame{0x02, kStation, static_cast<std::uint8_t>(payload.size())};
  std::uint8_t check = kStation ^ static_cast<std::uint8_t>(payload.size());
  for (const auto b : payload) {
    frame.push_back(b);
    check ^= b;
  }
  frame.push_back(check);
  frame.push_back(0x03);
  return frame;
}

bool Exchange(int fd, const std::vector<std::uint8_t>& frame, std::array<std::uint8_t, 300>& answer) {
  if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return false;
  std::size_t got = 0;
  std::size_t expected = 0;
  while (expected == 0 || got < expected) {
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 1000) <= 0) return false;
    const ssize_t n = ::read(fd, answer.data() + got, answer.size() - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
    if (got >= 3) expected = answer[2] + kFrameOverhead;
  }
  return true;
}

// The least any program can do: the same frames, already deciphered, written and answered.
void BM_RawFrames(benchmark::State& state) {
  Bench bench;
  if (!bench.start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  const std::vector<std::uint8_t> version = Frame(std::vector<std::uint8_t>{'v'});
  std::vector<std::vector<std::uint8_t>> chunks;
  for (std::size_t c = 0; c < kChunks; ++c) {
    std::span<const std::uint8_t> data(bench.plain.data() + c * 256, 249);
    std::vector<std::uint8_t> payload(data.begin(), data.end());
    if (c == 0) payload[0] = 0x06;
    chunks.push_back(Frame(payload));
  }
  const int fd = ::open(bench.simulator->slavePath().c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B460800);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::array<std::uint8_t, 300> answer{};
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.model().enterBootloader();
    state.ResumeTiming();
    const auto start = Clock::now();
    for (const auto& chunk : chunks) {
      if (!Exchange(fd, version, answer) || !Exchange(fd, chunk, answer)) {
        state.SkipWithError("no answer");
        break;
      }
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  ReportRatio(state, seconds);
  ::close(fd);
}

BENCHMARK(BM_LibraryUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RawFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
