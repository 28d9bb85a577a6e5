/*
 * Splits a terminal input line into remark, command name and data, classifies lines, and builds
 * the "Cmd:Data" count label. ParseCommandLine strips one parenthesised remark and splits at the
 * first colon. It removes spaces from the data, and from names that are not known commands. It
 * then expands "<CR>" tokens into a carriage return for text, or into "0D" ahead of hex-pair
 * decoding for binary data. PrepareLine hands "::" lines through unparsed, and ParsedLine::Data
 * packs the result into a DataBuffer.
 */
#include "terminal/TerminalLine.h"

#include <algorithm>
#include <cstdio>

#include "readerlib/ReaderApi.h"
#include "terminal/CommandNames.h"
#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

// "<CR>" in any of its four case forms.
void ReplaceCarriageReturnTokens(std::string& data, std::string_view replacement) {
  // Scans left to right, so matches never overlap, and an unmatched "<" is copied as it stands.
  std::string result;
  result.reserve(data.size());
  std::size_t i = 0;
  while (i < data.size()) {
    if (data.size() - i >= 4 && EqualsIgnoreCase(std::string_view(data).substr(i, 4), "<cr>")) {
      result += replacement;
      i += 4;
    } else {
      result += data[i++];
    }
  }
  data = std::move(result);
}

}  // namespace

bool ParsedLine::IsSystemCommand() const { return text::StartsWith(command, "::"); }

bool ParsedLine::HasNoData() const { return binary ? dataBytes.empty() : dataText.empty(); }

bool ParsedLine::IsReset() const {
  return (EqualsIgnoreCase(command, "x") || EqualsIgnoreCase(command, "reset")) && HasNoData();
}

bool ParsedLine::FitsDataBuffer() const {
  // Binary data may hold up to 255 bytes, while text must stay strictly below kBufferSize.
  return binary ? dataBytes.size() <= 255 : dataText.size() < kBufferSize;
}

DataBuffer ParsedLine::Data() const { return binary ? CountedData(dataBytes) : TextData(dataText); }

LineKind ClassifyLine(std::string_view line) {
  if (line.empty()) return LineKind::Empty;
  if (text::StartsWith(line, "::")) return LineKind::SystemCommand;
  // Tested after the "::" check, so a quoted "::" line still counts as a system command.
  if (MacroCallKey(line)) return LineKind::MacroCall;
  return LineKind::Command;
}

std::optional<std::string> MacroCallKey(std::string_view line) {
  // A lone '"' passes both tests and gives an empty key. The returned key has every quote removed,
  // not only the outer pair.
  if (line.empty() || line.front() != '"' || line.back() != '"') return std::nullopt;
  return text::RemoveCharacters(line, "\"");
}

ParsedLine ParseCommandLine(std::string_view line, const LineOptions& options) {
  ParsedLine parsed;
  parsed.binary = options.binary;
  std::string rest(line);

  // The remark runs from the first '(' to the first ')' after it, and every copy of that exact
  // text is removed. With no closing ')', the remark stays empty, and stray parentheses are
  // dropped below. For example, "(select the card)select" gives the remark "(select the card)" and
  // the command "select".
  if (rest.find_first_of("()") != std::string::npos) {
    const std::size_t open = rest.find('(');
    const std::size_t close = open == std::string::npos ? std::string::npos : rest.find(')', open);
    std::string remark;
    if (close != std::string::npos) {
      remark = rest.substr(open, close - open + 1);
      text::ReplaceAll(rest, remark, "");
    }
    parsed.remark = options.hideRemarks ? std::string() : remark;
  }
  rest = text::RemoveCharacters(rest, "()");

  const std::size_t colon = rest.find(':');
  std::string data;
  if (colon == std::string::npos) {
    parsed.command = rest;
  } else {
    parsed.command = rest.substr(0, colon);
    // Only the first colon splits, so "a:b:c" gives the data "b:c". Spaces are dropped, so "read
    // block: 04 0D" gives the data "040D".
    data = text::RemoveCharacters(std::string_view(rest).substr(colon + 1), " ");
  }

  // Known names keep inner spaces, as in "read block". Without the isKnownCommand callback,
  // LookupCommand decides, and it treats 0 as unknown.
  const bool known = options.isKnownCommand ? options.isKnownCommand(parsed.command) : LookupCommand(parsed.command) != 0;
  if (!known) parsed.command = text::RemoveCharacters(parsed.command, " ");

  if (!options.binary) {
    ReplaceCarriageReturnTokens(data, "\r");
    parsed.dataText = std::move(data);
  } else {
    // Turning "<CR>" into "0D" lets it decode as a byte like any other pair. An odd trailing
    // character is ignored, so "04<cr>1" is read as the pairs "04" and "0D".
    ReplaceCarriageReturnTokens(data, "0D");
    parsed.dataBytes.reserve(data.size() / 2);
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
      parsed.dataBytes.push_back(HexPairValue(std::string_view(data).substr(i, 2)));
    }
  }
  return parsed;
}

ParsedLine PrepareLine(std::string_view line, const LineOptions& options) {
  if (!text::StartsWith(line, "::")) return ParseCommandLine(line, options);
  ParsedLine parsed;
  parsed.binary = options.binary;
  parsed.command = std::string(line);
  return parsed;
}

// Appends ":" only to names in kCommandNamesTakingData, compared case-insensitively, so the user
// can type the data straight away.
std::optional<std::string> CompleteCommandName(std::string_view chosen) {
  const bool takesData =
      std::any_of(kCommandNamesTakingData.begin(), kCommandNamesTakingData.end(),
                  [chosen](std::string_view name) { return EqualsIgnoreCase(name, chosen); });
  if (!takesData) return std::nullopt;
  return std::string(chosen) + ":";
}

// Counts command and data characters with spaces ignored. The scan skips past up to two quotes and
// then past the first ')'. For example, "(r)read block:04 0D" gives "readblock:040D", which is 9
// command and 4 data characters.
CommandCounts CountCommandLine(std::string_view text) {
  const std::string compact = text::RemoveCharacters(text, " ");
  std::string_view rest = compact;
  // A macro call: the counts start after its closing quote.
  for (int quote = 0; quote < 2; ++quote) {
    const std::size_t at = rest.find('"');
    if (at != std::string_view::npos) rest.remove_prefix(at + 1);
  }
  const std::size_t remarkEnd = rest.find(')');
  if (remarkEnd != std::string_view::npos) rest.remove_prefix(remarkEnd + 1);

  const std::size_t colon = rest.find(':');
  // System-command lines and lines without a colon count entirely as command.
  if (rest.find("::") != std::string_view::npos || colon == std::string_view::npos) {
    return {rest.size(), 0};
  }
  return {colon, rest.size() - colon - 1};
}

std::string FormatCountLabel(std::string_view prefix, CommandCounts counts) {
  char numbers[64];
  // dataLength counts hex digits, so it is halved to bytes. {9,4} shows "(9:2)", and {9,3} shows
  // "(9:1.5)".
  if (counts.dataLength % 2 == 0) {
    std::snprintf(numbers, sizeof numbers, "(%zu:%zu)", counts.commandLength, counts.dataLength / 2);
  } else {
    std::snprintf(numbers, sizeof numbers, "(%zu:%0.1f)", counts.commandLength,
                  static_cast<double>(counts.dataLength) * 0.5);
  }
  return std::string(prefix) + numbers;
}

std::string TerminalCountLabel(std::string_view commandLine) {
  return FormatCountLabel("&Cmd:Data", CountCommandLine(commandLine));
}

}  // namespace tw
