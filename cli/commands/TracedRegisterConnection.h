// The register connection of a serial reader that also moves each exchange's byte trace into
// the session's log.
#pragma once

#include <iosfwd>

#include "registers/ReaderRegisterConnection.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

class TracedRegisterConnection final : public RegisterConnection {
 public:
  // `err` may be null: the trace then goes to the log only.
  TracedRegisterConnection(Reader* reader, LogDocument& log, std::ostream* err)
      : reader_(reader), connection_(reader), log_(log), err_(err) {}

  void Exchange(std::string_view name, const DataBuffer& data, DataBuffer& answer) override;
  void Send(std::string_view name, const DataBuffer& data) override;
  void Resync() override;

 private:
  Reader* reader_;
  ReaderRegisterConnection connection_;
  LogDocument& log_;
  std::ostream* err_;
};

}  // namespace tw::cli
