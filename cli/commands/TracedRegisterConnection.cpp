#include "cli/commands/TracedRegisterConnection.h"

#include "cli/commands/ReaderTrace.h"

namespace tw::cli {

void TracedRegisterConnection::Exchange(std::string_view name, const DataBuffer& data,
                                        DataBuffer& answer) {
  connection_.Exchange(name, data, answer);
  MoveTraceToLog(reader_, log_, err_);
}

void TracedRegisterConnection::Send(std::string_view name, const DataBuffer& data) {
  connection_.Send(name, data);
  MoveTraceToLog(reader_, log_, err_);
}

void TracedRegisterConnection::Resync() {
  connection_.Resync();
  MoveTraceToLog(reader_, log_, err_);
}

}  // namespace tw::cli
