// mifare dump of a full 1K card at 460800 Bd, the simulator taking and sending every byte at
// the line rate, against the wire time of the same frames: the bytes each way (counted from
// the library's byte trace) at ten bit times each.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>
#include <string>
#include <string_view>

#include "cli/commands/MifareDumper.h"
#include "readerlib/ReaderApi.h"
#include "sim/PtySimulator.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 460800;
constexpr std::uint8_t kStation = 1;

std::unique_ptr<tw::sim::PtySimulator> StartSimulator(bool binary) {
  tw::sim::ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  spec.binary = binary;
  spec.baudRate = kBaud;
  spec.stationId = kStation;
  tw::sim::BusOptions options;
  options.readers = {spec};
  options.paceAtLineRate = true;
  options.paceInputAtLineRate = true;
  auto simulator = std::make_unique<tw::sim::PtySimulator>(options);
  if (!simulator->start()) return nullptr;
  simulator->reader(0).placeCard(tw::sim::Card::classic({0x04, 0xA1, 0xB2, 0xC3}, tw::sim::Card::factoryKey()));
  return simulator;
}

// The bytes written in a binary trace, frame by frame.
std::vector<std::uint8_t> WrittenBytes(std::string_view trace) {
  std::vector<std::uint8_t> bytes;
  const std::size_t start = trace.find(">>");
  const std::size_t end = trace.find("<<");
  if (start == std::string_view::npos) return bytes;
  const std::string_view written = trace.substr(start + 2, end == std::string_view::npos ? end : end - start - 2);
  for (std::size_t i = 0; i + 1 < written.size(); i += 3) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(written.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The bytes of a trace such as ">>02 01 01 73 73 03 <<02 00 01 4E 4F 03 " (binary) or
// ">>s<<31 31 0D 0A " (ASCII: what was written as text, what was read as hex pairs).
void CountTraceBytes(std::string_view trace, std::size_t& written, std::size_t& read, bool ascii) {
  bool reading = false;
  std::size_t run = 0;  // hex digits in the current word
  auto endWord = [&] {
    if (run == 2) ++(reading ? read : written);
    run = 0;
  };
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace.substr(i, 2) == ">>" || trace.substr(i, 2) == "<<") {
      endWord();
      reading = trace[i] == '<';
      ++i;
      continue;
    }
    if (ascii && !reading) {
      if (trace[i] != '\n') ++written;
      continue;
    }
    if (std::isxdigit(static_cast<unsigned char>(trace[i]))) {
      ++run;
    } else {
      endWord();
    }
  }
  endWord();
}

// The library's reader, as the CLI's session hands it to the dump, counting the wire bytes.
class CountingLink final : public tw::cli::DumpLink {
 public:
  explicit CountingLink(tw::Reader* reader) : reader_(reader) {}
  bool IsAscii() const override { return tw::IsBinaryProtocol(tw::GetReaderPort(reader_)) == 0; }
  tw::DataBuffer Exchange(std::string_view name, const tw::DataBuffer& data) override {
    tw::DataBuffer answer{};
    tw::Transceive(reader_, name, data, answer);
    const std::string trace = tw::TakeDebugTrace(reader_);
    CountTraceBytes(trace, written, read, IsAscii());
    if (!IsAscii()) frames.push_back(WrittenBytes(trace));
    return answer;
  }
  bool LineAlive() const override { return tw::IsPortAlive(tw::GetReaderPort(reader_)); }

  std::size_t written = 0;
  std::size_t read = 0;
  std::vector<std::vector<std::uint8_t>> frames;  // binary framing: each command as written

 private:
  tw::Reader* reader_;
};

// The time of each dump: the mean and, since other processes on the machine only ever add to
// it, the fastest one.
struct DumpTimes {
  double total = 0;
  double fastest = 1e9;
  void add(Clock::duration time) {
    const double seconds = std::chrono::duration<double>(time).count();
    total += seconds;
    fastest = std::min(fastest, seconds);
  }
};

void ReportRatio(benchmark::State& state, const DumpTimes& times, std::size_t written, std::size_t read) {
  const double iterations = static_cast<double>(state.iterations());
  const double wireSeconds = static_cast<double>(written + read) / iterations * 10.0 / kBaud;
  state.counters["bytes_out"] = static_cast<double>(written) / iterations;
  state.counters["bytes_in"] = static_cast<double>(read) / iterations;
  state.counters["wire_s"] = wireSeconds;
  state.counters["dump_s"] = times.total / iterations;
  state.counters["ratio"] = times.total / iterations / wireSeconds;
  state.counters["ratio_best"] = times.fastest / wireSeconds;
}

struct LibrarySession {
  tw::ReaderPort* port = nullptr;
  tw::Reader* reader = nullptr;
  LibrarySession(const std::string& path, bool binary) {
    port = tw::OpenReaderPort(path, 0, tw::PortSettings{kBaud, static_cast<std::uint8_t>(binary)});
    reader = tw::IdentifyReader(port, kStation, 0);
    tw::SetReceiveMode(port, tw::kReceiveNormal);
    tw::SetDebugTrace(reader, 1);
    tw::TakeDebugTrace(reader);
  }
  ~LibrarySession() {
    tw::ReleaseReader(reader);
    tw::ClosePort(port);
  }
};

void BM_MifareDump1K(benchmark::State& state) {
  const bool binary = state.range(0) == 1;
  auto simulator = StartSimulator(binary);
  if (!simulator) {
    state.SkipWithError("simulator did not start");
    return;
  }
  LibrarySession session(simulator->slavePath(), binary);
  CountingLink link(session.reader);
  DumpTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    const tw::cli::DumpOutcome outcome =
        tw::cli::MifareDumper(link, tw::cli::DefaultMifareKeys()).Run(tw::cli::MifareSize::k1K);
    times.add(Clock::now() - start);
    if (!outcome.ok()) {
      state.SkipWithError(outcome.message.c_str());
      break;
    }
  }
  ReportRatio(state, times, link.written, link.read);
}

// The least any program can do: the same binary frames (taken from one library dump) written
// and their answers read whole, with nothing between them: what the simulator and the
// pseudo-terminal cost on their own.
void BM_RawDumpFrames(benchmark::State& state) {
  auto simulator = StartSimulator(true);
  if (!simulator) {
    state.SkipWithError("simulator did not start");
    return;
  }
  std::vector<std::vector<std::uint8_t>> frames;
  {
    LibrarySession session(simulator->slavePath(), true);
    CountingLink link(session.reader);
    if (!tw::cli::MifareDumper(link, tw::cli::DefaultMifareKeys()).Run(tw::cli::MifareSize::k1K).ok()) {
      state.SkipWithError("the library dump failed");
      return;
    }
    frames = link.frames;
  }
  const int fd = ::open(simulator->slavePath().c_str(), O_RDWR | O_NOCTTY);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::cfsetspeed(&tio, B460800);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::array<std::uint8_t, 300> answer{};
  std::size_t written = 0;
  std::size_t read = 0;
  DumpTimes times;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const auto& frame : frames) {
      if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
        state.SkipWithError("write failed");
        break;
      }
      written += frame.size();
      std::size_t got = 0;
      std::size_t expected = 0;
      while (expected == 0 || got < expected) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 1000) <= 0) break;
        const ssize_t n = ::read(fd, answer.data() + got, answer.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (got >= 3) expected = answer[2] + 5u;
      }
      read += got;
    }
    times.add(Clock::now() - start);
  }
  ReportRatio(state, times, written, read);
  ::close(fd);
}

// Argument: 1 binary framing, 0 ASCII framing.
BENCHMARK(BM_MifareDump1K)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_RawDumpFrames)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
