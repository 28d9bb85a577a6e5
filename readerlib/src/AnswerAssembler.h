// Turns the bytes arriving from a reader into answers, one byte at a time.
//
// Binary answers: STX, address 00h, LEN (0 means 256), data, BCC = LEN ^ data, ETX. A frame
// with a wrong address, check byte or end byte is dropped silently and assembly starts over
// at the next STX. ASCII answers: a text line ended by CR LF; line ends received while nothing
// is assembled are dropped; 512 bytes without a line end make an answer of their own.
//
// The state survives between reads, so a partly received answer is continued by the next read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw {

class AnswerAssembler {
 public:
  static constexpr std::size_t kBufferSize = 516;
  static constexpr std::size_t kMaxBinaryPosition = 260;
  static constexpr std::size_t kMaxAsciiLine = 512;

  // Binary framing. True when the byte completes a valid frame; `data` then holds its data.
  bool feedBinary(std::uint8_t byte, std::vector<std::uint8_t>& data);
  // ASCII framing. True when the byte completes a line; `line` then holds it (without CR LF).
  // With `acceptSwappedLineEnd`, LF CR also ends a line (firmware that sends them swapped).
  bool feedAscii(std::uint8_t byte, std::string& line, bool acceptSwappedLineEnd = false);

  // Empties the buffer and resets the binary parser. Buffer and parser are only ever emptied
  // together: a parser left mid-frame over an emptied buffer would take the rest of an old
  // answer for a new one.
  void reset();

  std::size_t position() const { return position_; }
  int parserState() const { return state_; }
  // Bytes assembled so far (ASCII: the partial line).
  std::string pendingText() const;
  // Replaces the partial ASCII text (used by answer normalisation of odd firmware).
  void setPendingText(const std::string& text);

 private:
  enum class Step { Pending, Complete, Failed };
  Step advance(std::uint8_t byte, std::vector<std::uint8_t>& data);
  bool rescanAfterFailure(std::vector<std::uint8_t>& data);
  void restart() {
    position_ = 0;
    state_ = 0;
  }

  std::array<std::uint8_t, kBufferSize> buffer_{};
  std::size_t position_ = 0;
  int state_ = 0;
  int remaining_ = 0;
  int length_ = 0;  // data bytes the frame being parsed announced
  std::uint8_t check_ = 0;
};

}  // namespace tw
