// Transceive of a short command through the library versus a minimal raw write/read loop of the
// same frame, both against the same simulated reader on a pseudo-terminal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "sim/PtySimulator.h"

namespace {

constexpr int kBaud = 115200;

std::unique_ptr<tw::sim::PtySimulator> StartSimulator() {
  tw::sim::ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  spec.binary = true;
  spec.baudRate = kBaud;
  tw::sim::BusOptions options;
  options.readers = {spec};
  auto simulator = std::make_unique<tw::sim::PtySimulator>(options);
  if (!simulator->start()) return nullptr;
  return simulator;
}

// "v" to station 1 and its answer, the same bytes the library sends.
const std::vector<std::uint8_t> kVersionFrame = {0x02, 0x01, 0x01, 'v', 0x76, 0x03};

void BM_LibraryTransceive(benchmark::State& state) {
  auto simulator = StartSimulator();
  tw::ReaderPort* port = tw::OpenReaderPort(simulator->slavePath(), 0, tw::PortSettings{kBaud, 1});
  tw::Reader* reader = tw::IdentifyReader(port, 1, 0);
  tw::DataBuffer answer{};
  for (auto _ : state) {
    tw::Transceive(reader, "version", tw::DataBuffer{}, answer);
    if (answer[0] == 0) state.SkipWithError("no answer");
    benchmark::DoNotOptimize(answer);
  }
  tw::ReleaseReader(reader);
  tw::ClosePort(port);
}

// The least a program can do: write the frame, read bytes until the answer's ETX arrives.
void BM_RawWriteRead(benchmark::State& state) {
  auto simulator = StartSimulator();
  const int fd = ::open(simulator->slavePath().c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B115200);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::uint8_t buffer[300];
  for (auto _ : state) {
    if (::write(fd, kVersionFrame.data(), kVersionFrame.size()) != static_cast<ssize_t>(kVersionFrame.size())) {
      state.SkipWithError("write failed");
      break;
    }
    std::size_t got = 0;
    std::size_t expected = 0;
    while (expected == 0 || got < expected) {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 1000) <= 0) {
        state.SkipWithError("no answer");
        break;
      }
      const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
      if (got >= 3) expected = buffer[2] + 5u;
    }
    benchmark::DoNotOptimize(buffer);
  }
  ::close(fd);
}

BENCHMARK(BM_LibraryTransceive)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RawWriteRead)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
