// The values the "KSW Temperature Diagram" shows: points of local time and temperature, with
// the smallest and largest value and the earliest and latest time. Filled from the logger's
// value lines ("dd.mm.yyyy;HH:MM:SS;value").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class KswDiagramData {
 public:
  struct Point {
    std::int64_t time = 0;  // seconds since 1970 of the local date and time
    double value = 0.0;
    std::string line;       // the value line it came from
  };

  void Clear();
  // Adds the point of one value line; false (nothing added) for a line not of that shape.
  bool AddLine(std::string_view line);
  // Adds every line of a text of lines separated by "\n"; the number added.
  std::size_t AddLines(std::string_view text);

  bool Empty() const { return points_.empty(); }
  const std::vector<Point>& Points() const { return points_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  std::int64_t Earliest() const { return earliest_; }
  std::int64_t Latest() const { return latest_; }

  // The value lines as CSV: a header line, then "date;time;value" per point, "\n" after each.
  std::string Csv() const;
  static constexpr std::string_view kCsvHeader = "Date;Time;Temperature [°C]";

 private:
  std::vector<Point> points_;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
  std::int64_t earliest_ = 0;
  std::int64_t latest_ = 0;
};

}  // namespace tw
