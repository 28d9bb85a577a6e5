// The macro library file ("Tagwright.mac" in the working directory at start-up).
//
// Plain 8-bit text, macros one after the other:
//   "[" key "]" CR LF, each command line followed by CR LF, then an empty line (CR LF).
// Reading is forgiving: it takes what can be read from damaged or hand-edited files (binary
// junk, a missing "]", CR-only or LF-only line ends) and never fails.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "terminal/MacroTable.h"

namespace tw {

inline constexpr std::string_view kMacroFileName = "Tagwright.mac";

// Name and body tokens are read between "[" and "]" delimiters; both are trimmed of blanks,
// CR and LF; the body is split into lines at CR and LF, empty lines dropped. A name never spans
// a line break, so a missing "]" ends the name at its line end and the rest is its body. A
// later macro of the same name replaces an earlier one; an empty name is skipped.
MacroTable ParseMacroText(std::string_view text);

// The file's bytes for the table, in key order.
std::string FormatMacroText(const MacroTable& table);

// A missing or unreadable file gives an empty table.
MacroTable LoadMacroFile(const std::filesystem::path& file);

// Replaces the file in one step (see WriteFileAtomically): a failure leaves the old file whole.
bool SaveMacroFile(const std::filesystem::path& file, const MacroTable& table);

}  // namespace tw
