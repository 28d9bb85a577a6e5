/*
 * Turns the logger's value lines ("dd.mm.yyyy;HH:MM:SS;value") into points of local time and
 * temperature. The smallest and largest value and the earliest and latest time are kept up to date
 * as each point is added. AddLines splits a text on "\n" and feeds each line to AddLine. Csv
 * writes the header, then the stored lines back.
 */
#include "pages/ksw/KswDiagramData.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace tw {

namespace {

// The whole text as a whole number in [low, high].
bool WholeNumber(std::string_view text, int low, int high, int& out) {
  // At most four digits, so the value stays within 9999 and cannot overflow.
  if (text.empty() || text.size() > 4) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  out = value;
  return true;
}

// "a.b.c" or "a:b:c" as three whole numbers.
bool Triple(std::string_view text, char separator, int (&parts)[3], const int (&low)[3], const int (&high)[3]) {
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at a separator and the last takes the rest, so an extra separator
    // ends up in the last part and fails there.
    const std::size_t end = i < 2 ? text.find(separator) : text.size();
    if (end == std::string_view::npos) return false;
    if (!WholeNumber(text.substr(0, end), low[i], high[i], parts[i])) return false;
    text = i < 2 ? text.substr(end + 1) : std::string_view();
  }
  return true;
}

}  // namespace

void KswDiagramData::Clear() {
  points_.clear();
  minimum_ = maximum_ = 0.0;
  earliest_ = latest_ = 0;
}

bool KswDiagramData::AddLine(std::string_view line) {
  // Drops a trailing carriage return, so "\r\n" line ends parse too.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t first = line.find(';');
  const std::size_t second = first == std::string_view::npos ? first : line.find(';', first + 1);
  if (second == std::string_view::npos) return false;
  int date[3];
  int time[3];
  // The day is checked against 31 for every month; mktime then carries it over, e.g. 31.02.2023
  // becomes 03.03.2023.
  if (!Triple(line.substr(0, first), '.', date, {1, 1, 1900}, {31, 12, 9999})) return false;
  if (!Triple(line.substr(first + 1, second - first - 1), ':', time, {0, 0, 0}, {23, 59, 60})) return false;
  const std::string number(line.substr(second + 1));
  if (number.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(number.c_str(), &end);
  // The whole text must be a number, so "21.5x" fails, as do infinity and NaN.
  if (errno != 0 || end != number.c_str() + number.size() || !std::isfinite(value)) return false;

  std::tm local{};
  local.tm_mday = date[0];
  local.tm_mon = date[1] - 1;
  local.tm_year = date[2] - 1900;
  local.tm_hour = time[0];
  local.tm_min = time[1];
  local.tm_sec = time[2];
  // Lets mktime decide whether daylight saving time applies.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // -1 is also the real result for the last second of 1969 UTC, so it counts as a failure only
  // outside 1969 and 1970.
  if (seconds == static_cast<std::time_t>(-1) && !(date[2] == 1969 || date[2] == 1970)) return false;

  const auto t = static_cast<std::int64_t>(seconds);
  // The first point sets all four bounds; later points only widen them.
  if (points_.empty()) {
    minimum_ = maximum_ = value;
    earliest_ = latest_ = t;
  } else {
    minimum_ = std::min(minimum_, value);
    maximum_ = std::max(maximum_, value);
    earliest_ = std::min(earliest_, t);
    latest_ = std::max(latest_, t);
  }
  points_.push_back(Point{t, value, std::string(line)});
  return true;
}

std::size_t KswDiagramData::AddLines(std::string_view text) {
  std::size_t added = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (AddLine(text.substr(0, end))) ++added;
    // A final "\n" leaves an empty text and ends the loop. An empty line inside the text reaches
    // AddLine, fails, and is not counted.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return added;
}

std::string KswDiagramData::Csv() const {
  std::string csv(kCsvHeader);
  csv += "\n";
  for (const Point& point : points_) csv += point.line + "\n";
  return csv;
}

}  // namespace tw
