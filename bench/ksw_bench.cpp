// The KSW Temperature Diagram repainted with 100 000 values (goal: under one frame at 60 Hz,
// 16.7 ms), at the window's default size and at a large one. The values are drawn per pixel
// column, so the time should follow the window's width more than the number of values.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>

#include "pages/ksw/CKSWDiagram.h"
#include "pages/ksw/KswDiagramData.h"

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
