#include "cli/commands/TracedRegisterConnection.h"

#include <ostream>

#include "session/LogSink.h"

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

void TracedRegisterConnection::MoveTrace() {
  const std::string trace = TakeDebugTrace(reader_);
  if (trace.empty()) return;
  log_.AppendLog(trace, kLogGrey);
  if (err_ != nullptr) *err_ << trace << '\n';
}

}  // namespace tw::cli
