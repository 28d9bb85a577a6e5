// Command data in the shape of the active framing: in ASCII framing the page's hex texts as
// typed, one after the other; in binary framing and over PC/SC a counted byte string (the count
// byte, then the bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"

namespace tw {

class CommandData {
 public:
  explicit CommandData(bool ascii) : ascii_(ascii) {}

  // ASCII: the text as typed. Binary: the text two digits at a time; an odd last digit is
  // ignored.
  CommandData& HexText(std::string_view text);
  // A field that holds one byte. ASCII: the text as typed. Binary: the byte of its hex value
  // ("5" and "05" both give 05h; empty gives 00h).
  CommandData& ByteField(std::string_view text);
  // A byte the page computed. ASCII: two upper-case digits. Binary: the byte.
  CommandData& Byte(std::uint8_t value);
  // A control character sent as itself in both framings (the carriage return of "<CR>").
  CommandData& Character(char c);

  bool IsAscii() const { return ascii_; }
  // False when the data is longer than one command can carry (ASCII: the text buffer less its
  // terminator; binary: 255 bytes after the count). Such data is never cut and sent.
  bool Fits() const;
  // The data for the reader session. Only meaningful when Fits().
  DataBuffer Build() const;
  // The text (ASCII) or the bytes after the count (binary), for checks.
  const std::string& Text() const { return text_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  bool ascii_;
  std::string text_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tw

namespace tw {

class PageContext;

// True when the data fits one command (and one frame of the open reader's command); otherwise
// the log says in red that it does not, and nothing may be sent.
bool CommandFits(PageContext& context, std::string_view command, const CommandData& data);

// What a page button does with its data: hands the command to the reader session without
// waiting for the answer (the Terminal's poll collects it), when CommandFits. True when the
// command was handed on.
bool SendPageCommand(PageContext& context, std::string_view command, const CommandData& data);

// The text logged for data too long for one command.
inline constexpr std::string_view kCommandDataTooLong = "The data does not fit into one command.";

}  // namespace tw
