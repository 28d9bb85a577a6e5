// Turning a line typed into the Terminal (or a macro line) into what is sent to the reader.
//
// Line forms: "::..." a system command; "\"name\"" runs a macro; "Command" or "Command:Data",
// either with a "(remark)" anywhere. The command is a name of the library's command table or a
// raw reader code; data is hex, two digits per byte, blanks ignored, "<CR>" (any case) a
// carriage return. Shared by the Terminal window and tagwright-cli.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"
#include "session/ConnectionMessages.h"

namespace tw {

struct LineOptions {
  // Binary framing or PC/SC: data becomes bytes. ASCII framing: data stays text.
  bool binary = false;
  // The Hide Remarks box: remarks are still taken out of the line but not shown.
  bool hideRemarks = false;
  // Whether the reader knows the command name (IsCommandSupported). Known names keep their
  // inner blank, anything else loses all blanks ("r b" is the raw code "rb"). When unset, the
  // names of the library's command table count as known (LookupCommand).
  std::function<bool(std::string_view)> isKnownCommand;
};

struct ParsedLine {
  std::string command;
  std::string dataText;                 // ASCII framing: the data text, "<CR>" made a CR
  std::vector<std::uint8_t> dataBytes;  // binary framing: the data bytes
  bool binary = false;
  // Set when the line held "(" or ")": the remark with its parentheses, or empty when remarks
  // are hidden or there was no complete "(...)". It becomes the log's pending remark.
  std::optional<std::string> remark;

  bool IsSystemCommand() const;  // the command is a "::" line, kept whole
  bool HasNoData() const;        // ASCII: empty text; binary: no bytes
  bool IsEmpty() const { return command.empty() && HasNoData(); }
  // "x" or "reset" (any case) without data: the Terminal resets and reopens the reader
  // instead of sending it.
  bool IsReset() const;
  // False when the data does not fit the reader API's buffer (255 bytes, or 515 characters of
  // text); such a line must not be sent cut short.
  bool FitsDataBuffer() const;
  // The data in the form the reader API takes (text or counted bytes).
  DataBuffer Data() const;
};

enum class LineKind {
  Empty,          // nothing typed
  SystemCommand,  // begins with "::"
  MacroCall,      // first and last character are double quotes
  Command,        // anything else
};

LineKind ClassifyLine(std::string_view line);

// The macro key a macro call names: the line without any double quote. Nothing for a line that
// is not a macro call.
std::optional<std::string> MacroCallKey(std::string_view line);

// Remark, command and data of a command line.
ParsedLine ParseCommandLine(std::string_view line, const LineOptions& options);

// A "::" line is kept whole as the command, with no data and no remark; any other line is
// parsed.
ParsedLine PrepareLine(std::string_view line, const LineOptions& options);

// The text to put in the command line after a name was chosen from its list: the name with ":"
// appended when the command takes data; nothing when it does not.
std::optional<std::string> CompleteCommandName(std::string_view chosen);

// Lengths shown by the count labels: command characters and data characters, blanks not
// counted, quotes of a macro call and anything through the first ")" skipped.
struct CommandCounts {
  std::size_t commandLength = 0;
  std::size_t dataLength = 0;
};
CommandCounts CountCommandLine(std::string_view text);

// "<prefix>(c:n)" with n the number of data bytes, "(c:n.5)" for an odd number of digits.
std::string FormatCountLabel(std::string_view prefix, CommandCounts counts);

// The Terminal's label above the command line, e.g. "&Cmd:Data(10:1)".
std::string TerminalCountLabel(std::string_view commandLine);

}  // namespace tw
