#include "pages/ksw/KswDiagramLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace tw {

namespace {

constexpr int kLabelGap = 5;

std::string LocalText(std::int64_t seconds, const char* format) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[64];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

}  // namespace

double KswDiagramLayout::TickStep(int ymin, int ymax, int plotHeight, int textHeight) {
  const double range = std::max(1, ymax - ymin);
  const double h = 2.0 * std::max(1, textHeight);
  double e = range;
  // At most 60 halvings: the step stays a positive number whatever the window.
  for (int i = 0; i < 60 && h < plotHeight * e / range; ++i) e /= 2.0;
  return 2.0 * e;
}

KswDiagramLayout::KswDiagramLayout(Rect c, int textHeight, const KswDiagramData& data, const TextWidth& width)
    : client_(c) {
  const double L = c.left;
  const double T = c.top;
  const double R = c.right;
  const double B = c.bottom;
  noData_ = data.Empty();
  if (noData_) return;
  axes_ = {
      {{L + 50, T + 5}, {L + 50, B - 25}},
      {{L + 50, T + 5}, {L + 47, T + 10}},
      {{L + 50, T + 5}, {L + 53, T + 10}},
      {{L + 45, B - 30}, {R - 5, B - 30}},
      {{R - 11, B - 33}, {R - 5, B - 30}},
      {{R - 11, B - 27}, {R - 5, B - 30}},
  };
  ymin_ = static_cast<int>(std::trunc(data.Minimum()));
  ymax_ = 1 - static_cast<int>(std::trunc(-data.Maximum()));
  const std::int64_t span = data.Latest() - data.Earliest();
  // All points at one time stand at the y axis.
  xScale_ = span > 0 ? (R - 90) / static_cast<double>(span) : 0.0;
  const int range = std::max(1, ymax_ - ymin_);
  const int plotHeight = c.bottom - 50;
  yScale_ = plotHeight / static_cast<double>(range);
  step_ = TickStep(ymin_, ymax_, plotHeight, textHeight);
  for (long i = 0; i <= static_cast<long>(range / step_ + 1e-9); ++i) {
    char label[64];
    std::snprintf(label, sizeof label, "%0.3f", ymin_ + i * step_);
    ticks_.push_back(Tick{B - 30 - i * step_ * yScale_, label});
  }
  const double originX = L + 50;
  points_.reserve(data.Points().size());
  for (const auto& point : data.Points()) {
    points_.push_back(PointF{originX + static_cast<double>(point.time - data.Earliest()) * xScale_,
                             B - 30 - (point.value - ymin_) * yScale_});
  }
  // Date and time under the first point, and under every later one whose labels keep 5 pixels
  // away from the last labels drawn.
  // Dates and times of one font are as wide as each other: after a label that did not fit,
  // the points before the place where one that wide would fit are not formatted at all (with
  // 100 000 points that is most of them).
  double lastRight = 0.0;
  double nextX = 0.0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const double x = points_[i].x;
    if (i > 0 && x < nextX) continue;
    std::string date = LocalText(data.Points()[i].time, "%d.%m.%Y");
    std::string time = LocalText(data.Points()[i].time, "%H:%M:%S");
    const double half = std::max(width(date), width(time)) / 2.0;
    if (i > 0 && x - half < lastRight + kLabelGap) {
      nextX = lastRight + kLabelGap + half;
      continue;
    }
    lastRight = x + half;
    nextX = lastRight + kLabelGap;
    labels_.push_back(TimeLabel{x, std::move(date), std::move(time)});
  }
}

long KswDiagramLayout::PointNear(double x, double y, double radius) const {
  long best = -1;
  double bestDistance = radius * radius;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const double dx = points_[i].x - x;
    const double dy = points_[i].y - y;
    const double d = dx * dx + dy * dy;
    if (d <= bestDistance) {
      bestDistance = d;
      best = static_cast<long>(i);
    }
  }
  return best;
}

}  // namespace tw
