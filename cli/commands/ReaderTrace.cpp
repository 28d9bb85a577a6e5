/*
 * Drains the reader's debug trace into the log in grey, echoing it to err when one is given; an
 * empty trace adds nothing.
 */
#include "cli/commands/ReaderTrace.h"

#include <ostream>

#include "session/LogSink.h"

namespace tw::cli {

void MoveTraceToLog(Reader* reader, LogDocument& log, std::ostream* err) {
  const std::string trace = TakeDebugTrace(reader);
  if (trace.empty()) return;
  log.AppendLog(trace, kLogGrey);
  if (err) *err << trace << '\n';
}

}  // namespace tw::cli
