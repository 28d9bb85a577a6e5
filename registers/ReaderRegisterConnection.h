// The register connection of a reader on a serial line, through the reader library.
#pragma once

#include "readerlib/ReaderApi.h"
#include "registers/RegisterConnection.h"

namespace tw {

class ReaderRegisterConnection : public RegisterConnection {
 public:
  // The reader stays owned by the caller; a null reader sends nothing and answers nothing.
  explicit ReaderRegisterConnection(Reader* reader) : reader_(reader) {}

  void Exchange(std::string_view name, const DataBuffer& data, DataBuffer& answer) override;
  void Send(std::string_view name, const DataBuffer& data) override;
  void Resync() override;

 private:
  Reader* reader_;
};

}  // namespace tw
