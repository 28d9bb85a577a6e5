// The KSW page's work measured:
//  - Get Temp. of a full logger (64 values, as many as its memory holds) at 460800 Bd in binary
//    framing against the paced simulator, against the wire time of its frames (the bytes each
//    way, counted from the library's byte trace, at ten bit times each; goal: ratio <= 1.2);
//  - the KSW Temperature Diagram repainted with 100 000 values (goal: under one frame at 60 Hz,
//    16.7 ms), at the window's default size and at a large one. The values are drawn per pixel
//    column, so the time follows the window's width more than the number of values.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <cctype>
#include <chrono>
#include <string>

#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/KswDiagramData.h"
#include "pages/ksw/KswLogger.h"
#include "readerlib/ReaderApi.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"

namespace {

const tw::KswDiagramData& HundredThousand() {
  static const tw::KswDiagramData data = [] {
    tw::KswDiagramData d;
    for (int i = 0; i < 100000; ++i) {
      char line[64];
      // One value every 10 s: 11.6 days.
      const int s = i * 10;
      std::snprintf(line, sizeof line, "%02d.01.2026;%02d:%02d:%02d;%f", 1 + s / 86400, s / 3600 % 24, s / 60 % 60,
                    s % 60, 20.0 + 5.0 * std::sin(s / 43200.0) + 0.5 * std::sin(i * 0.7));
      d.AddLine(line);
    }
    return d;
  }();
  return data;
}

void BM_DiagramRepaint(benchmark::State& state) {
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const tw::KswDiagramData& data = HundredThousand();
  QImage image(size, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    CKSWDiagram::Paint(painter, QRect(QPoint(0, 0), size), &data);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["values"] = static_cast<double>(data.Points().size());
}
constexpr int kBaud = 460800;

// The bytes of a binary trace such as ">>02 01 01 73 73 03 <<02 00 01 4E 4F 03 ".
void CountTraceBytes(std::string_view trace, std::size_t& written, std::size_t& read) {
  bool reading = false;
  std::size_t run = 0;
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
    if (std::isxdigit(static_cast<unsigned char>(trace[i]))) {
      ++run;
    } else {
      endWord();
    }
  }
  endWord();
}

// The connection manager's connection, counting the wire bytes of every exchange.
class CountingConnection final : public tw::ReaderConnection {
 public:
  explicit CountingConnection(tw::ConnectionManager& inner) : inner_(inner) {}
  bool IsOpen() const override { return inner_.IsOpen(); }
  std::int32_t DeviceType() const override { return inner_.DeviceType(); }
  const std::string& DeviceName() const override { return inner_.DeviceName(); }
  tw::FirmwareFamily FamilyCode() const override { return inner_.FamilyCode(); }
  bool IsAscii() const override { return inner_.IsAscii(); }
  const std::string& VersionText() const override { return inner_.VersionText(); }
  const std::string& DeviceId() const override { return inner_.DeviceId(); }
  bool LineAlive() const override { return inner_.LineAlive(); }
  tw::Reader* SerialReader() const override { return inner_.SerialReader(); }
  tw::ReaderPort* SerialPort() const override { return inner_.SerialPort(); }
  tw::PcscConnection* Pcsc() override { return inner_.Pcsc(); }
  int Send(std::string_view name, const tw::DataBuffer& data) override { return inner_.Send(name, data); }
  tw::DataBuffer& Transceive(std::string_view name, const tw::DataBuffer& data, tw::DataBuffer& answer) override {
    inner_.Transceive(name, data, answer);
    CountTraceBytes(tw::TakeDebugTrace(inner_.SerialReader()), written, read);
    return answer;
  }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    return inner_.PcscControl(code, data, answer, answerLength);
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    return inner_.PcscTransmit(apdu, answer, answerLength);
  }
  void ResetAndReconnect() override { inner_.ResetAndReconnect(); }
  void SetReceiveMode(std::uint8_t mode) override { inner_.SetReceiveMode(mode); }

  std::size_t written = 0;
  std::size_t read = 0;

 private:
  tw::ConnectionManager& inner_;
};

void BM_GetTempFullLogger(benchmark::State& state) {
  tw::sim::ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  spec.binary = true;
  spec.baudRate = kBaud;
  tw::sim::BusOptions bus;
  bus.readers = {spec};
  bus.paceAtLineRate = true;
  bus.paceInputAtLineRate = true;
  tw::sim::PtySimulator simulator(bus);
  if (!simulator.start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  // A full logger: every sample outside limits no temperature lies within.
  tw::sim::Card card = *tw::sim::parseCardSpec("ksw").card;
  simulator.reader(0).placeCard(card);
  tw::ConnectionManager manager;
  manager.SetDeviceName(simulator.slavePath());
  manager.OpenManually(kBaud, tw::ManualOpenChoice::kBinary);
  if (!manager.IsOpen()) {
    state.SkipWithError("the reader did not open");
    return;
  }
  CountingConnection connection(manager);
  tw::SetDebugTrace(manager.SerialReader(), 1);
  tw::DataBuffer answer{};
  connection.Transceive("select", tw::CountedData({}), answer);
  tw::KswLogger logger(connection);
  logger.SetLowLimit(200.0F);
  logger.SetHighLimit(200.0F);
  logger.SetPeriod(60);
  if (logger.StartLogging() != tw::KswLogger::StartResult::kStarted) {
    state.SkipWithError("the logger did not start");
    return;
  }
  simulator.reader(0).advanceCardClock(86400);
  connection.written = connection.read = 0;
  double total = 0;
  double fastest = 1e9;
  std::size_t lines = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string values = logger.ReadValues();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    fastest = std::min(fastest, seconds);
    lines = values.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(values.begin(), values.end(), '\n'));
  }
  const double iterations = static_cast<double>(state.iterations());
  const double wire = static_cast<double>(connection.written + connection.read) / iterations * 10.0 / kBaud;
  state.counters["values"] = static_cast<double>(lines);
  state.counters["wire_s"] = wire;
  state.counters["get_temp_s"] = total / iterations;
  state.counters["ratio"] = total / iterations / wire;
  state.counters["ratio_best"] = fastest / wire;
  manager.CloseAtExit();
}
BENCHMARK(BM_GetTempFullLogger)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK(BM_DiagramRepaint)->Args({420, 280})->Args({1600, 900})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
