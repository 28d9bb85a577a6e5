#include "readerlib/src/ReaderPortImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "readerlib/ReaderApi.h"
#include "readerlib/src/SerialLine.h"

namespace tw {

namespace {
// What the count byte of a counted answer can say: a binary frame's data, or a raw read.
constexpr std::size_t kMaxCountedBytes = 255;
// More than any answer; bounds the drop of stale input when a reader never stops sending.
constexpr std::size_t kMaxStaleBytes = 4096;
// A full assembly buffer and a frame's own bytes.
constexpr int kLongestAnswerBytes = 520;
constexpr std::size_t kMaxCollectText = 510;
constexpr int kShortLineTimeoutMs = 10;
// How long an ASCII collect read goes on taking further whole lines. A reader that reports
// without pause (continuous read) would otherwise hold the caller until the text limit or the
// timeout; what arrives later waits in the line for the next read.
constexpr double kCollectSliceMs = 5;

// After a whole line, how long a collect read waits for the next one: the lines of one answer
// follow each other at once (two byte times, at least 1 ms); a later report is another answer.
int WaitBetweenLinesMs(int baudRate) {
  constexpr double kBitsOfTwoBytes = 20;
  const double ms = kBitsOfTwoBytes * 1000.0 / (baudRate > 0 ? baudRate : 9600);
  return std::max(1, static_cast<int>(std::ceil(ms)));
}
}  // namespace

std::uint32_t& LibraryDefaultTimeout() {
  static std::uint32_t timeout = kDefaultTimeoutMs;
  return timeout;
}

ReaderPort::ReaderPort(std::string name, std::string devicePath, std::unique_ptr<ByteLine> line)
    : timeoutMs(LibraryDefaultTimeout()),
      name_(std::move(name)),
      devicePath_(std::move(devicePath)),
      line_(std::move(line)) {}

bool ReaderPort::openLine() {
  // An unsupported rate opens the line at 9600; the port keeps the rate it was asked for.
  const int lineRate = SerialLine::IsSupportedRate(baudRate) ? baudRate : 9600;
  if (!line_->open(devicePath_, lineRate)) return false;
  lineTimeoutMs_ = 0;
  line_->setDtr(true);
  resetAssembly();
  answerOverdue_ = false;
  answerTooLong_ = false;
  trace_.clear();
  traceOn = false;
  measurementPending_ = false;
  lastStatus = kNoStatus;
  flush(10);
  return true;
}

void ReaderPort::closeLine() {
  if (!line_->isOpen()) return;
  line_->setDtr(false);
  line_->setRts(false);
  line_->close();
}

int ReaderPort::writeFrame(std::span<const std::uint8_t> frame) {
  if (frame.empty()) return -1;
  if (traceOn) {
    if (binaryProtocol) {
      appendTrace(">>");
      char piece[4];
      for (const std::uint8_t b : frame) {
        std::snprintf(piece, sizeof piece, "%02X ", b);
        appendTrace(piece);
      }
    } else {
      std::string piece = ">>";
      piece.append(frame.begin(), frame.end());
      appendTrace(piece);
    }
  }
  if (measurementArmed_) stopwatch_.start(0);
  const int written = line_->write(frame);
  if (measurementArmed_) {
    measurementPending_ = true;
    // Ten bit times per character, one character more than the frame.
    transmissionMs_ = (written + 1) * 10000.0 / (baudRate > 0 ? baudRate : 9600);
  }
  return written;
}

void ReaderPort::flush(std::uint32_t ms) {
  line_->purge();
  lineTimeoutMs_ = kShortLineTimeoutMs;
  timer_.start(ms);
  // Bounded as a whole, so a reader that keeps sending cannot keep us here.
  while (line_->isAlive()) {
    int got = 0;
    while (got < 10 && line_->readByte(got == 0 ? kShortLineTimeoutMs : 0)) ++got;
    if (got == 0 || timer_.expired()) break;
  }
  resetAssembly();
  answerOverdue_ = false;
}

void ReaderPort::resetAssembly() {
  assembler_.reset();
  heldLine_.reset();
}

void ReaderPort::discardStaleInput() {
  if (answerOverdue_) {
    // The whole of the longest answer at the line's rate: the drain ends as soon as the line
    // is quiet, so this bound only holds back a reader that never stops sending.
    const int lineRate = SerialLine::IsSupportedRate(baudRate) ? baudRate : 9600;
    flush(static_cast<std::uint32_t>(kLongestAnswerBytes * 10000 / lineRate));
    return;
  }
  resetAssembly();
  for (std::size_t n = 0; n < kMaxStaleBytes && line_->readByte(0); ++n) {
  }
}

void ReaderPort::waitForByte(std::uint8_t stop, std::uint32_t ms) {
  lineTimeoutMs_ = kShortLineTimeoutMs;
  timer_.start(ms);
  while (line_->isAlive() && !timer_.expired()) {
    const auto byte = line_->readByte(waitBudget());
    if (byte == stop) break;
  }
}

void ReaderPort::wake(std::uint32_t ms) {
  if (binaryProtocol) return;
  static constexpr std::uint8_t kDot[] = {'.'};
  writeFrame(kDot);
  flush(100);
  writeFrame(kDot);
  waitForByte('?', ms);
  flush(100);
}

int ReaderPort::waitBudget() const {
  return static_cast<int>(std::ceil(timer_.remainingMs()));
}

std::optional<std::uint8_t> ReaderPort::receiveByte(int waitMs, bool& firstOfRead) {
  const auto byte = line_->readByte(waitMs);
  if (!byte) return byte;
  if (measurementPending_) {
    firstByteMs_ = stopwatch_.elapsedMs();
    measurementPending_ = false;
    measurementMade_ = true;
  }
  if (traceOn) {
    if (firstOfRead) appendTrace("<<");
    char piece[4];
    std::snprintf(piece, sizeof piece, "%02X ", *byte);
    appendTrace(piece);
  }
  firstOfRead = false;
  return byte;
}

void ReaderPort::readAnswer(DataBuffer& answer, const ReadOptions& options) {
  ClearData(answer);
  answerTooLong_ = false;
  if (!line_->isOpen()) return;
  switch (receiveMode) {
    case kReceiveRaw: readRaw(answer); break;
    case kReceiveCollect: readCollect(answer, options); break;
    default: readNormal(answer, options); break;
  }
}

void ReaderPort::readAnswerFor(DataBuffer& answer, std::uint32_t ms, const ReadOptions& options) {
  const std::uint32_t saved = timeoutMs;
  timeoutMs = ms;
  readAnswer(answer, options);
  timeoutMs = saved;
}

void ReaderPort::deliverBinary(std::vector<std::uint8_t> data, DataBuffer& answer) {
  answerOverdue_ = false;
  if (statusPrefix && !data.empty()) {
    lastStatus = data.front();
    data.erase(data.begin());
  }
  // LEN 00h stands for 256 data bytes, one more than a count byte can say: rather than an
  // answer cut short or one whose count reads 0, the caller gets an empty answer and is told.
  if (data.size() > kMaxCountedBytes) {
    answerTooLong_ = true;
    return;
  }
  answer[0] = static_cast<std::uint8_t>(data.size());
  std::copy(data.begin(), data.end(), answer.begin() + 1);
}

void ReaderPort::readNormal(DataBuffer& answer, const ReadOptions& options) {
  timer_.start(timeoutMs);
  bool first = true;
  std::vector<std::uint8_t> data;
  std::string line;
  for (;;) {
    const auto byte = receiveByte(waitBudget(), first);
    if (!byte) {
      if (timer_.expired() || !line_->isAlive()) {
        answerOverdue_ = true;
        return;  // partial answer stays assembled
      }
      continue;
    }
    if (binaryProtocol) {
      if (assembler_.feedBinary(*byte, data)) {
        deliverBinary(std::move(data), answer);
        return;
      }
    } else if (assembler_.feedAscii(*byte, line, options.swappedLineEnd)) {
      answerOverdue_ = false;
      answer = TextData(line);
      return;
    }
  }
}

void ReaderPort::readRaw(DataBuffer& answer) {
  timer_.start(timeoutMs);
  bool first = true;
  std::size_t count = 0;
  while (count < kMaxCountedBytes) {
    const auto byte = receiveByte(lineTimeoutMs_, first);
    if (!byte) break;
    answer[1 + count++] = *byte;
    if (timer_.expired()) break;
  }
  answer[0] = static_cast<std::uint8_t>(count);
}

void ReaderPort::readCollect(DataBuffer& answer, const ReadOptions& options) {
  timer_.start(timeoutMs);
  bool first = true;
  // The first read only takes what is already waiting: an idle line must not hold the caller
  // (the Terminal polls in this mode from the user-interface thread). Once bytes flow, the
  // short line wait lets the rest of an answer in flight arrive.
  auto wait = [&] { return first ? 0 : lineTimeoutMs_; };
  if (binaryProtocol) {
    std::vector<std::uint8_t> data;
    for (;;) {
      const auto byte = receiveByte(wait(), first);
      if (!byte) return;
      if (assembler_.feedBinary(*byte, data)) {
        deliverBinary(std::move(data), answer);
        return;
      }
      if (timer_.expired()) return;
    }
  }

  std::string output;
  // A line longer than the limit is still delivered when it is the only one.
  auto append = [&](std::string line) {
    if (!output.empty() && output.size() + 2 + line.size() > kMaxCollectText) {
      heldLine_ = std::move(line);
      return false;
    }
    if (!output.empty()) output += "\r\n";
    output += line;
    return true;
  };
  bool room = true;
  if (heldLine_) {
    std::string held = std::move(*heldLine_);
    heldLine_.reset();
    room = append(std::move(held));
  }
  std::string line;
  while (room) {
    // Between whole lines the next one must follow at once and within the slice; inside a
    // line the short line wait lets the rest of it arrive.
    int waitMs = wait();
    if (!first && line.empty() && !output.empty()) {
      const double left = kCollectSliceMs - timer_.elapsedMs();
      waitMs = left > 0 ? std::min({waitMs, WaitBetweenLinesMs(baudRate), static_cast<int>(std::ceil(left))}) : 0;
    }
    const auto byte = receiveByte(waitMs, first);
    if (!byte) break;
    if (assembler_.feedAscii(*byte, line, options.swappedLineEnd)) {
      room = append(std::move(line));
      line.clear();
    }
    if (timer_.expired()) break;
  }
  if (!output.empty()) answerOverdue_ = false;
  answer = TextData(output);
}

void ReaderPort::learnStatusPrefix(DataBuffer& answer, bool present) {
  statusPrefixKnown = true;
  statusPrefix = present;
  if (!present || answer[0] == 0) return;
  lastStatus = answer[1];
  std::copy(answer.begin() + 2, answer.begin() + 1 + answer[0], answer.begin() + 1);
  --answer[0];
}

void ReaderPort::appendTrace(std::string_view piece) {
  if (trace_.size() + piece.size() <= kTraceCapacity) {
    trace_.append(piece);
  } else if (trace_.size() < kTraceCapacity) {
    trace_ += '&';
  }
}

std::string ReaderPort::takeTrace() {
  std::string text;
  text.swap(trace_);
  return text;
}

double ReaderPort::responseTimeMs() const {
  if (measurementPending_ || !measurementMade_) return 0;
  return firstByteMs_ - transmissionMs_;
}

}  // namespace tw
