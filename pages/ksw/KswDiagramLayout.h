// Where everything of the "KSW Temperature Diagram" goes, computed from the window's client
// rectangle, the height of a line of text and the diagram's values, so that the painting is
// only drawing and the geometry can be checked without a window. Nothing here divides by zero:
// one point, points all at one time and points all of one value have their places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pages/ksw/KswDiagramData.h"

namespace tw {

class KswDiagramLayout {
 public:
  struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  struct PointF {
    double x = 0.0;
    double y = 0.0;
  };
  struct Segment {
    PointF from;
    PointF to;
  };
  struct Tick {
    double y = 0.0;     // the tick's height on the y axis
    std::string label;  // "%0.3f" of its value
  };
  struct TimeLabel {
    double x = 0.0;     // centre
    std::string date;   // "%d.%m.%Y", drawn at bottom - 23
    std::string time;   // "%H:%M:%S", drawn at bottom - 13
  };
  // The width in pixels of a text in the diagram's font.
  using TextWidth = std::function<int(std::string_view)>;

  // `textHeight`: the height of "8g" in the diagram's font.
  KswDiagramLayout(Rect client, int textHeight, const KswDiagramData& data, const TextWidth& width);

  bool NoData() const { return noData_; }
  // The axes with their arrow heads: y axis, its two head strokes, x axis, its two strokes.
  const std::vector<Segment>& Axes() const { return axes_; }
  PointF CelsiusLabelAt() const { return {client_.left + 32.0, client_.top + 3.0}; }
  PointF TimeAxisLabelAt() const { return {client_.right - 10.0, client_.bottom - 25.0}; }

  int YMin() const { return ymin_; }
  int YMax() const { return ymax_; }
  double XScale() const { return xScale_; }  // pixels per second
  double YScale() const { return yScale_; }  // pixels per degree
  double Step() const { return step_; }      // degrees between ticks
  const std::vector<Tick>& Ticks() const { return ticks_; }
  double TickLabelRight() const { return client_.left + 45.0; }
  double TickFrom() const { return client_.left + 48.0; }
  double TickTo() const { return client_.left + 52.0; }
  double GridTo() const { return client_.right - 15.0; }
  double XAxisY() const { return client_.bottom - 30.0; }

  // Every point's place, in the order of the data (the red curve runs through them).
  const std::vector<PointF>& Points() const { return points_; }
  const std::vector<TimeLabel>& TimeLabels() const { return labels_; }
  // The index of the point within `radius` pixels of (x, y) nearest to it; -1 for none.
  long PointNear(double x, double y, double radius) const;

  // The tick step for a plot `plotHeight` pixels high over [ymin, ymax]: halve the range while
  // twice the text height is below its height in pixels; the step is twice what remains.
  static double TickStep(int ymin, int ymax, int plotHeight, int textHeight);

 private:
  Rect client_;
  bool noData_ = true;
  std::vector<Segment> axes_;
  int ymin_ = 0;
  int ymax_ = 1;
  double xScale_ = 0.0;
  double yScale_ = 0.0;
  double step_ = 1.0;
  std::vector<Tick> ticks_;
  std::vector<PointF> points_;
  std::vector<TimeLabel> labels_;
};

}  // namespace tw
