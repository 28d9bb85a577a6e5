// One open line to one or more readers: line settings, framing, answer assembly, response
// timing and byte trace. Behind the ReaderPort handle of the public API.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "readerlib/DataBuffer.h"
#include "readerlib/src/AnswerAssembler.h"
#include "readerlib/src/ByteLine.h"
#include "readerlib/src/IntervalTimer.h"

namespace tw {

struct ReadOptions {
  bool swappedLineEnd = false;  // LF CR also ends an ASCII line
};

class ReaderPort {
 public:
  static constexpr std::size_t kTraceCapacity = 2047;

  ReaderPort(std::string name, std::string devicePath, std::unique_ptr<ByteLine> line);

  // ---- line work
  bool openLine();
  void closeLine();
  bool isAlive() const { return line_->isAlive(); }
  // Writes one frame; -1 for an empty frame, else the bytes the line accepted.
  int writeFrame(std::span<const std::uint8_t> frame);
  // Purges, drains for at most `ms`, and resets the answer assembly.
  void flush(std::uint32_t ms);
  // ASCII wake-up: "." twice, wait for "?", flush. Nothing in binary framing.
  void wake(std::uint32_t ms);
  // Reads raw bytes (no assembly, no trace) until `stop` arrives or `ms` pass.
  void waitForByte(std::uint8_t stop, std::uint32_t ms);

  // ---- answers
  void readAnswer(DataBuffer& answer, const ReadOptions& options = {});
  void readAnswerFor(DataBuffer& answer, std::uint32_t ms, const ReadOptions& options = {});
  AnswerAssembler& assembler() { return assembler_; }
  // Forgets every partial answer (assembly and a held-over collect line): what a receive-mode
  // change and the end of an internal exchange do.
  void resetAssembly();
  // Called before an exchange writes its command, so that its answer cannot be made of what an
  // earlier answer left behind. After an answer that timed out, the rest of it may still be on
  // its way: the line is drained until it is quiet; otherwise only what is already waiting is
  // dropped.
  void discardStaleInput();
  // True when the last read met an answer with more data bytes than a counted answer holds
  // (LEN 00h without a status prefix); that answer was given as empty. Then false again.
  bool takeAnswerTooLong() { return std::exchange(answerTooLong_, false); }

  // ---- trace and timing
  void appendTrace(std::string_view piece);
  std::string takeTrace();
  void armMeasurement() { measurementArmed_ = true; }
  double responseTimeMs() const;

  // ---- fields
  const std::string& name() const { return name_; }
  std::int32_t baudRate = 9600;
  std::uint8_t binaryProtocol = 0;
  std::uint8_t receiveMode = 0;
  std::uint32_t timeoutMs;
  bool traceOn = false;
  bool statusPrefix = false;
  // False after a manual binary open: no scan asked whether answers carry a status byte, so
  // the first answers of the station list or the identification tell it.
  bool statusPrefixKnown = true;
  std::uint8_t lastStatus = 0xFF;

  // Settles the status prefix from an answer whose first byte is (`present`) or is not a
  // status byte; a status byte is split off the answer as a scan does.
  void learnStatusPrefix(DataBuffer& answer, bool present);

 private:
  std::optional<std::uint8_t> receiveByte(int waitMs, bool& firstOfRead);
  void readNormal(DataBuffer& answer, const ReadOptions& options);
  void readRaw(DataBuffer& answer);
  void readCollect(DataBuffer& answer, const ReadOptions& options);
  void deliverBinary(std::vector<std::uint8_t> data, DataBuffer& answer);
  int waitBudget() const;

  std::string name_;
  std::string devicePath_;
  std::unique_ptr<ByteLine> line_;
  AnswerAssembler assembler_;
  IntervalTimer timer_;
  // Short per-read wait of the line between answers (10 ms after a flush or wake-up).
  int lineTimeoutMs_ = 0;
  // A completed ASCII line that did not fit into the last collect-mode answer.
  std::optional<std::string> heldLine_;
  // The last normal-mode read ended by its timeout: a late answer may still be arriving.
  bool answerOverdue_ = false;
  bool answerTooLong_ = false;

  bool measurementArmed_ = false;
  bool measurementPending_ = false;
  bool measurementMade_ = false;
  IntervalTimer stopwatch_;
  double firstByteMs_ = 0;
  double transmissionMs_ = 0;

  std::string trace_;
};

// The library default timeout taken by new ports.
std::uint32_t& LibraryDefaultTimeout();

}  // namespace tw
