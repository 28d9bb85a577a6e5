/*
 * Forwards each exchange, send and resync to the wrapped ReaderRegisterConnection, then moves the
 * reader's byte trace into the log, and also to err when err is set, once the call has returned.
 */
#include "cli/commands/TracedRegisterConnection.h"

#include <ostream>

#include "cli/commands/ReaderTrace.h"

namespace tw::cli {

void TracedRegisterConnection::Exchange(std::string_view name, const DataBuffer& data,
                                        DataBuffer& answer) {
  connection_.Exchange(name, data, answer);
  MoveTrace();
}

void TracedRegisterConnection::Send(std::string_view name, const DataBuffer& data) {
  connection_.Send(name, data);
  MoveTrace();
}

void TracedRegisterConnection::Resync() {
  connection_.Resync();
  MoveTrace();
}

void TracedRegisterConnection::MoveTrace() { MoveTraceToLog(reader_, log_, err_); }

}  // namespace tw::cli
