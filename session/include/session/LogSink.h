// Where the Terminal and the pages write their results: the coloured log.
//
// Pages and dialogs get a LogSink rather than the log document itself, so their logic runs in
// tests against a recording sink and never needs the Terminal window.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tw {

// Colour indices of log entries. Any other index is shown as kLogBlack.
inline constexpr int kLogBlack = 0;  // answers read from the reader
inline constexpr int kLogGrey = 1;   // debug trace, PC/SC answers, data dumps
inline constexpr int kLogBlue = 2;   // timing and notices
inline constexpr int kLogRed = 3;    // errors and warnings
inline constexpr int kLogGreen = 4;  // remarks
inline constexpr int kLogNavy = 5;   // status byte in front of a binary answer
inline constexpr int kLogColourCount = 6;

struct LogRgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

// Display colour of each index, the same values the RTF colour table holds.
inline constexpr std::array<LogRgb, kLogColourCount> kLogColours{{
    {0, 0, 0},
    {128, 128, 128},
    {0, 0, 255},
    {255, 0, 0},
    {0, 128, 0},
    {0, 0, 128},
}};

// Maps an index outside 0..5 to black.
constexpr int NormalLogColour(int colour) {
  return colour >= 0 && colour < kLogColourCount ? colour : kLogBlack;
}

class LogSink {
 public:
  virtual ~LogSink() = default;

  // Logs the text as it is, as one entry (one paragraph; CR LF inside starts new paragraphs).
  // Empty text logs nothing.
  virtual void AppendLog(std::string_view text, int colour) = 0;

  // Logs data bytes as one entry, in the display form the reader's status byte chooses
  // (hexadecimal when there is none). No bytes logs nothing.
  virtual void AppendLog(std::span<const std::uint8_t> bytes, int colour) = 0;

  // Written in green at the start of the next entry, then forgotten. A sink that shows no
  // remarks ignores it.
  virtual void SetPendingRemark(std::string remark) { (void)remark; }

 protected:
  LogSink() = default;
  LogSink(const LogSink&) = default;
  LogSink& operator=(const LogSink&) = default;
};

}  // namespace tw
