#include "terminal/MacroFile.h"

#include "terminal/FileIo.h"
#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

constexpr std::string_view kDelimiters = "[]";
constexpr std::string_view kLineEnds = "\r\n";
constexpr std::string_view kTrimmed = " \r\n";

// Skips delimiters, takes the text up to the next delimiter and steps over that delimiter.
// A name stops early at a line break after its first character and leaves the rest for the
// body.
std::string_view NextToken(std::string_view text, std::size_t& position, bool isName) {
  while (position < text.size() && kDelimiters.find(text[position]) != std::string_view::npos) ++position;
  const std::size_t start = position;
  std::size_t end = text.find_first_of(kDelimiters, start);
  if (end == std::string_view::npos) end = text.size();

  if (isName) {
    const std::size_t first = text.substr(0, end).find_first_not_of(kTrimmed, start);
    if (first != std::string_view::npos) {
      const std::size_t lineEnd = text.substr(0, end).find_first_of(kLineEnds, first);
      if (lineEnd != std::string_view::npos) {
        position = lineEnd;
        return text.substr(start, lineEnd - start);
      }
    }
  }
  position = end < text.size() ? end + 1 : text.size();
  return text.substr(start, end - start);
}

}  // namespace

MacroTable ParseMacroText(std::string_view text) {
  MacroTable table;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::string_view name = text::Trim(NextToken(text, position, true), kTrimmed);
    const std::string_view body = text::Trim(NextToken(text, position, false), kTrimmed);
    if (name.empty()) continue;

    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < body.size()) {
      std::size_t end = body.find_first_of(kLineEnds, start);
      if (end == std::string_view::npos) end = body.size();
      if (end > start) lines.emplace_back(body.substr(start, end - start));
      start = end + 1;
    }
    table.insert_or_assign(std::string(name), std::move(lines));
  }
  return table;
}

std::string FormatMacroText(const MacroTable& table) {
  std::string text;
  for (const auto& [key, lines] : table) {
    text += '[';
    text += key;
    text += "]\r\n";
    for (const std::string& line : lines) {
      text += line;
      text += "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

MacroTable LoadMacroFile(const std::filesystem::path& file) {
  const std::optional<std::string> text = ReadRegularFile(file);
  return text ? ParseMacroText(*text) : MacroTable{};
}

bool SaveMacroFile(const std::filesystem::path& file, const MacroTable& table) {
  return WriteFileAtomically(file, FormatMacroText(table));
}

}  // namespace tw
