// Command names and their spelling per firmware family.
//
// Pages and the Terminal name reader commands by fixed names ("read block", "iso rats", ...).
// Each firmware family spells them differently, supports a different subset, and wraps the
// ISO 14443 commands in its "transfer data" command. Translation happens just before framing.
#pragma once

#include <string>
#include <string_view>

#include "readerlib/DataBuffer.h"

namespace tw {

// One spelling table per firmware family (several families may share one).
enum class TranslationSet {
  Bootloader,
  Zwyn,
  Iso09,
  Qvr,
  Mifare015,
  Mifare1,
  Mifare014,
  Korvatin0,
  Plenivox,
  Unknown,
};

inline constexpr int kCommandCount = 50;

// 1..50 for a table name (case-insensitive, whole name), 0 otherwise. Also exported through
// ReaderApi.h as LookupCommand.
int LookupCommandId(std::string_view name);
// The table name of an id 1..50, empty otherwise.
std::string_view CommandNameOf(int id);

// Rewrites `code` (on entry the command name) and `data` in place:
//  - a name that is not a table name leaves both unchanged (sent as a raw code);
//  - an unsupported command empties the code and leaves the data;
//  - a plain code replaces the name and leaves the data;
//  - an ISO 14443 command becomes "t" with the data rewritten for the framing
//    (binaryFraming: counted bytes, else hex text).
void TranslateCommand(TranslationSet set, bool binaryFraming, std::string& code, DataBuffer& data);

}  // namespace tw
