// The reader library's byte trace, moved into the session's log after each exchange (grey, as
// with the Terminal's Debug Output box) and, with --trace, to stderr.
#pragma once

#include <iosfwd>

#include "readerlib/ReaderApi.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

// `err` may be null: the trace then goes to the log only.
void MoveTraceToLog(Reader* reader, LogDocument& log, std::ostream* err);

}  // namespace tw::cli
