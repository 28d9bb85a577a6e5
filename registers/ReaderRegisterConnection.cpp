#include "registers/ReaderRegisterConnection.h"

namespace tw {

void ReaderRegisterConnection::Exchange(std::string_view name, const DataBuffer& data,
                                        DataBuffer& answer) {
  Transceive(reader_, name, data, answer);
}

void ReaderRegisterConnection::Send(std::string_view name, const DataBuffer& data) {
  SendCommand(reader_, name, data);
}

void ReaderRegisterConnection::Resync() { ResyncReader(reader_); }

}  // namespace tw
