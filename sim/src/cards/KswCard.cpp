/*
 * Implements the KSW logger on top of the shared ISO 15693 handling. An image is built by
 * makeImage, or from a preload file through loadValues and parseValues, and the three custom
 * commands arrive through custom. All logger state lives in the image blocks listed in the header
 * (state, limits, clock, peak side, values), read and written through word and setWord as 16-bit
 * little-endian values. Because of this, a saved image resumes where it stopped. start clears the
 * values and takes sample 0. advanceClock then moves the clock and takes every sample whose
 * whole-period time has passed, and status reports the curve's temperature at the current clock.
 */
#include "sim/src/cards/KswCard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numbers>

namespace tw::sim {

namespace {

constexpr std::uint8_t kStop = 0xA0;
constexpr std::uint8_t kStart = 0xA1;
constexpr std::uint8_t kStatus = 0xA2;
constexpr std::uint8_t kIsLogging = 0x01;
constexpr std::uint8_t kIsPeak = 0x02;
constexpr std::size_t kStartParams = 8;
constexpr std::uint32_t kLastSampleNumber = 0xFFFF;
constexpr std::uint8_t kAbove = 1;
constexpr std::uint8_t kBelow = 2;
// Preload files larger than this are refused before anything is read.
constexpr std::size_t kMostValueFileBytes = 64 * 1024;

// Strips spaces and tabs at both ends, and a trailing carriage return, so that files with CRLF
// line ends parse.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole text as a number, or nullopt.
std::optional<double> number(std::string_view text) {
  const std::string s(trimmed(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  // strtod must consume the whole trimmed text without a range error: "21.5" passes, while
  // "21.5C", "1e999" and "inf" do not.
  const double value = std::strtod(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

Card KswCard::makeImage(std::vector<std::uint8_t> uid) {
  Card card;
  card.type = "ksw";
  card.uid = std::move(uid);
  card.blocks.assign(kRows, Card::Block{});
  KswCard logger(card);
  logger.setWord(kCalibrationBlock, 0, kC1);
  logger.setWord(kCalibrationBlock, 2, kC2);
  logger.setWord(kStateBlock, 2, 59);  // one value a minute
  // The default limits of 20 and 30 degrees come out as raw 3000 and 3400.
  logger.setWord(kLimitBlock, 0, rawOf(20.0));
  logger.setWord(kLimitBlock, 2, rawOf(30.0));
  return card;
}

double KswCard::temperatureAt(std::uint32_t seconds) {
  // A day's swing with a faster ripple on top: it crosses the default limits both ways.
  const double t = static_cast<double>(seconds);
  // At 0 seconds both sine terms are 0, so the curve starts at 21.0 degrees.
  return 21.0 + 6.0 * std::sin(2.0 * std::numbers::pi * t / 86400.0) +
         1.5 * std::sin(2.0 * std::numbers::pi * t / 1800.0);
}

std::uint16_t KswCard::rawOf(double celsius) {
  // This is a linear scale through the calibration points: -5 degrees gives kC1 (2000) and +10
  // gives kC2 (2600), which is 40 raw per degree. For example, 21 degrees gives round(26 / 15 *
  // 600 + 2000) = 3040. Results outside 0..65535 are clamped.
  const double raw = std::round((celsius + 5.0) / 15.0 * (kC2 - kC1) + kC1);
  return static_cast<std::uint16_t>(std::clamp(raw, 0.0, 65535.0));
}

std::optional<Card> KswCard::parseValues(std::string_view text, std::string& error) {
  // A fixed UID is used, since the file supplies only the values, the period and the start.
  Card card = makeImage({0xE0, 0x5A, 0x10, 0x00, 0x12, 0x34, 0x56, 0x78});
  KswCard logger(card);
  std::optional<std::uint32_t> period;
  std::optional<std::int64_t> start;
  std::vector<std::uint16_t> raws;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    // The last line may lack a newline; after it the text becomes empty and the loop ends.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("period ") || line.starts_with("start ")) {
      const bool isPeriod = line.starts_with("period ");
      // The number is whatever follows the first space, and number() trims it, so extra spaces
      // before the value are allowed.
      const auto value = number(line.substr(line.find(' ') + 1));
      // Fractional seconds are refused: 60.5 fails the floor check.
      if (!value || *value != std::floor(*value)) {
        error = where + "a whole number of seconds expected";
        return std::nullopt;
      }
      if (isPeriod) {
        // A period of 65536 still fits, because the logger stores the period minus one as a 16-bit
        // code.
        if (*value < 1 || *value > 65536) {
          error = where + "the period is 1 to 65536 seconds";
          return std::nullopt;
        }
        period = static_cast<std::uint32_t>(*value);
      } else {
        if (*value < 0 || *value > 4294967295.0) {
          error = where + "the start is 0 to 4294967295 seconds since 1970";
          return std::nullopt;
        }
        start = static_cast<std::int64_t>(*value);
      }
      continue;
    }
    const auto celsius = number(line);
    if (!celsius) {
      error = where + "a temperature in degrees Celsius expected";
      return std::nullopt;
    }
    // This is the same formula as rawOf, but the result is checked instead of clamped, so -60
    // degrees (raw -200) is an error rather than 0.
    const double raw = std::round((*celsius + 5.0) / 15.0 * (kC2 - kC1) + kC1);
    if (raw < 0 || raw > 65535) {
      error = where + "the temperature is outside the logger's range";
      return std::nullopt;
    }
    // At most 64 values are taken, one per value block.
    if (raws.size() == kValueBlocks) {
      error = where + "the logger holds " + std::to_string(kValueBlocks) + " values at most";
      return std::nullopt;
    }
    raws.push_back(static_cast<std::uint16_t>(raw));
  }
  const std::uint32_t seconds = period.value_or(60);
  const std::int64_t span = static_cast<std::int64_t>(raws.size()) * seconds;
  // Without a start line, the values are taken to end now: the start is the current time minus
  // count times period, but not below 0. For example, 10 values at 60 seconds put the start 600
  // seconds ago.
  const std::int64_t begin = start.value_or(std::max<std::int64_t>(0, std::time(nullptr) - span));
  logger.setWord(kStateBlock, 2, static_cast<std::uint16_t>(seconds - 1));
  // The value count goes into state byte 1. The flags byte stays 0 from makeImage, so the logger
  // is stopped.
  logger.block(kStateBlock)[1] = static_cast<std::uint8_t>(raws.size());
  for (std::size_t i = 0; i < raws.size(); ++i) {
    // Time index i is the sample number, so value i stands for i times the period after the start.
    logger.setWord(i, 0, static_cast<std::uint16_t>(i));
    logger.setWord(i, 2, raws[i]);
  }
  // The clock shows the span of the preloaded values, capped at 32 bits.
  logger.setClock(static_cast<std::uint32_t>(std::min<std::int64_t>(span, 0xFFFFFFFF)));
  const auto startTime = static_cast<std::uint32_t>(begin);
  std::uint8_t* time = logger.block(kStartTimeBlock);
  // The start time goes into block 48h most significant byte first, unlike the little-endian words
  // elsewhere.
  for (std::size_t i = 0; i < 4; ++i) time[i] = static_cast<std::uint8_t>(startTime >> (24 - 8 * i));
  return card;
}

std::optional<Card> KswCard::loadValues(std::string_view path, std::string& error) {
  const std::string name(path);
  // Non-blocking, so that a FIFO in the file's place cannot hold the simulator up.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  // Only a regular file of at most 64 KiB is read. A FIFO or device fails here instead of being
  // read from.
  bool fits = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<std::size_t>(st.st_size) <= kMostValueFileBytes;
  if (fits) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < text.size()) {
      // Reads until the size fstat reported. EINTR retries the read; end of file or an error stops
      // early, and the text is then cut to what arrived.
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  ::close(fd);
  // The descriptor is closed before either outcome is reported.
  if (!fits) {
    error = name + ": not a regular file of at most 64 KiB";
    return std::nullopt;
  }
  std::string why;
  auto card = parseValues(text, why);
  if (!card) error = name + ": " + why;
  return card;
}

std::uint16_t KswCard::word(std::size_t index, std::size_t byte) {
  const std::uint8_t* b = block(index);
  // The word is little-endian: bytes 34h 12h read as 1234h.
  return static_cast<std::uint16_t>(b[byte] | b[byte + 1] << 8);
}

void KswCard::setWord(std::size_t index, std::size_t byte, std::uint16_t value) {
  std::uint8_t* b = block(index);
  b[byte] = static_cast<std::uint8_t>(value & 0xFF);
  b[byte + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t KswCard::clock() {
  // The clock is two little-endian words with the low word first, so the whole value is a 32-bit
  // little-endian number.
  return static_cast<std::uint32_t>(word(kClockBlock, 0)) | static_cast<std::uint32_t>(word(kClockBlock, 2)) << 16;
}

void KswCard::setClock(std::uint32_t seconds) {
  setWord(kClockBlock, 0, static_cast<std::uint16_t>(seconds & 0xFFFF));
  setWord(kClockBlock, 2, static_cast<std::uint16_t>(seconds >> 16));
}

void KswCard::sample(std::uint32_t number) {
  std::uint8_t* state = block(kStateBlock);
  // The period is the code plus one, so code 59 samples every 60 seconds, and sample n is read
  // from the curve at n times the period.
  const std::uint32_t period = word(kStateBlock, 2) + 1u;
  const std::uint16_t raw = rawOf(temperatureAt(number * period));
  const std::uint16_t low = word(kLimitBlock, 0);
  const std::uint16_t high = word(kLimitBlock, 2);
  std::uint8_t& side = block(kPeakSideBlock)[0];
  // A sample inside the limits, with both limits included, is not stored and ends any excursion,
  // so the next sample outside the limits starts a new value.
  const std::uint8_t now = raw > high ? kAbove : raw < low ? kBelow : 0;
  const std::size_t count = state[1];
  if (now == 0) {
    side = 0;
    return;
  }
  // In peak mode, a sample on the same side as the last stored one updates that value instead of
  // adding a new one.
  if ((state[0] & kIsPeak) != 0 && side == now && count > 0) {
    // Still in the same excursion: keep only its most extreme value.
    const std::uint16_t kept = word(count - 1, 2);
    if ((now == kAbove && raw > kept) || (now == kBelow && raw < kept)) {
      setWord(count - 1, 0, static_cast<std::uint16_t>(number));
      setWord(count - 1, 2, raw);
    }
    return;
  }
  side = now;
  // When the memory is full, new values are dropped, but side has already been set, so peak mode
  // keeps tracking the excursion.
  if (count >= kValueBlocks) return;
  // The time index is the sample number truncated to 16 bits.
  setWord(count, 0, static_cast<std::uint16_t>(number));
  setWord(count, 2, raw);
  state[1] = static_cast<std::uint8_t>(count + 1);
}

bool KswCard::advanceClock(std::uint32_t seconds) {
  const std::uint32_t before = clock();
  // The clock saturates at FFFFFFFFh instead of wrapping around.
  const std::uint32_t after = before + std::min(seconds, 0xFFFFFFFFu - before);
  setClock(after);
  markChanged();
  // A stopped logger only moves its clock.
  if ((block(kStateBlock)[0] & kIsLogging) == 0) return true;
  const std::uint32_t period = word(kStateBlock, 2) + 1u;
  // Samples are taken at whole periods since the start; sample 0 was taken by the start.
  const std::uint32_t first = before / period + 1;
  // Example: with a period of 60 and the clock moving from 50 to 130, first is 1 and last is 2, so
  // the samples at 60 and 120 seconds are taken.
  const std::uint32_t last = std::min(after / period, kLastSampleNumber);
  for (std::uint32_t n = first; n <= last; ++n) {
    // Without peak mode nothing more can be stored once the memory is full, so the loop stops.
    // Peak mode keeps sampling because it can still update the last value.
    if (block(kStateBlock)[1] >= kValueBlocks && (block(kStateBlock)[0] & kIsPeak) == 0) break;
    sample(n);
  }
  return true;
}

CardAnswer KswCard::start(CardFrame p) {
  if (p.size() != kStartParams) return error(kFormat);
  std::uint8_t* state = block(kStateBlock);
  // Any non-zero first parameter byte turns on peak mode, and parameter byte 1 is never read.
  state[0] = static_cast<std::uint8_t>(kIsLogging | (p[0] != 0 ? kIsPeak : 0));
  state[1] = 0;
  setWord(kStateBlock, 2, static_cast<std::uint16_t>(p[2] | p[3] << 8));
  setWord(kLimitBlock, 0, static_cast<std::uint16_t>(p[4] | p[5] << 8));
  setWord(kLimitBlock, 2, static_cast<std::uint16_t>(p[6] | p[7] << 8));
  block(kPeakSideBlock)[0] = 0;
  setClock(0);
  // Start clears every value block and the clock, then takes sample 0 at time 0 against the new
  // limits.
  for (std::size_t i = 0; i < kValueBlocks; ++i) std::fill_n(block(i), kBlockBytes, std::uint8_t{0});
  sample(0);
  markChanged();
  return std::vector<std::uint8_t>{0x00};
}

CardAnswer KswCard::status() {
  // Flags, a byte not used, the value count, raw low limit, raw high limit, period code and
  // the temperature now, low bytes first: 11 bytes.
  const std::uint8_t* state = block(kStateBlock);
  const std::uint8_t* limits = block(kLimitBlock);
  const std::uint16_t now = rawOf(temperatureAt(clock()));
  return std::vector<std::uint8_t>{0x00,      0x00,      state[1],  limits[0], limits[1], limits[2],
                                   limits[3], state[2],  state[3],
                                   static_cast<std::uint8_t>(now & 0xFF), static_cast<std::uint8_t>(now >> 8)};
}

CardAnswer KswCard::custom(std::uint8_t command, CardFrame p) {
  switch (command) {
    case kStop:
      if (!p.empty()) return error(kFormat);
      // Stop clears only the logging flag and keeps the values, the count and the clock.
      block(kStateBlock)[0] &= static_cast<std::uint8_t>(~kIsLogging);
      markChanged();
      return std::vector<std::uint8_t>{0x00};
    case kStart:
      return start(p);
    case kStatus:
      if (!p.empty()) return error(kFormat);
      return status();
    default:
      return error(kNotSupported);
  }
}

}  // namespace tw::sim
