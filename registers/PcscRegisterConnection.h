// The register connection of a reader behind PC/SC: commands go out on the control path of
// the connection, answers come back as counted bytes.
#pragma once

#include "readerlib/Pcsc.h"
#include "registers/RegisterConnection.h"

namespace tw {

class PcscRegisterConnection : public RegisterConnection {
 public:
  // The connection stays owned by the caller.
  explicit PcscRegisterConnection(PcscConnection& connection) : connection_(connection) {}

  // A failed request is an empty answer; answers longer than a counted string are cut to 255.
  void Exchange(std::string_view name, const DataBuffer& data, DataBuffer& answer) override;
  // The control path always answers at once; the answer is dropped.
  void Send(std::string_view name, const DataBuffer& data) override;
  // Readers behind PC/SC have no partial commands to clear.
  void Resync() override {}

 private:
  PcscConnection& connection_;
};

}  // namespace tw
