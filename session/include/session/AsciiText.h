// Blank handling for the program's single-byte texts (settings files, device and reader names).
// Case folding is readerlib/AsciiCase.h, shared with the reader library.
#pragma once

#include <string>
#include <string_view>

#include "readerlib/AsciiCase.h"

namespace tw {

// Blanks are spaces and tabs.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string RemoveBlanks(std::string_view text);

// EqualsIgnoreCase(RemoveBlanks(text), name) without building the copy.
bool EqualsIgnoringBlanksAndCase(std::string_view text, std::string_view name);

}  // namespace tw
