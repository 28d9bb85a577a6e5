// PcscCardAccess on a card handle of pcsc-lite. The handle stays owned by the connection.
#pragma once

#include <cstdint>

#include "session/PcscCardAccess.h"

namespace tw {

class PcscLiteCardAccess final : public PcscCardAccess {
 public:
  // cardHandle: the SCARDHANDLE of the open connection.
  explicit PcscLiteCardAccess(std::intptr_t cardHandle) : handle_(cardHandle) {}

  PcscCardReading QueryStatus() override;
  std::uint32_t Reconnect() override;
  std::uint32_t BeginTransaction() override;
  std::uint32_t EndTransaction() override;

 private:
  std::intptr_t handle_;
};

}  // namespace tw
