// PcscCardAccess on the reader library's PC/SC connection, for the PC/SC State window's polls
// of the open reader. The connection stays owned by the caller.
#pragma once

#include "session/PcscCardAccess.h"
#include "readerlib/Pcsc.h"

namespace tw {

class PcscConnectionCardAccess final : public PcscCardAccess {
 public:
  explicit PcscConnectionCardAccess(PcscConnection& connection) : connection_(connection) {}

  PcscCardReading QueryStatus() override;
  std::uint32_t Reconnect() override;
  // The library begins and ends the transaction in one call (PcscTouchCard), so that a card
  // can never be left locked; EndTransaction has nothing left to do.
  std::uint32_t BeginTransaction() override;
  std::uint32_t EndTransaction() override { return kPcscSuccess; }

 private:
  PcscConnection& connection_;
};

}  // namespace tw
