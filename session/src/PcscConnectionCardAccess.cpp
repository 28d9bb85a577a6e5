#include "session/PcscConnectionCardAccess.h"

namespace tw {

namespace {
// PC/SC codes are 32-bit values that pcsc-lite carries in a wider LONG.
std::uint32_t Code(long status) { return static_cast<std::uint32_t>(status); }
}  // namespace

PcscCardReading PcscConnectionCardAccess::QueryStatus() {
  PcscCardStatus status = connection_.PcscQueryStatus();
  PcscCardReading reading;
  reading.result = Code(status.status);
  reading.state = status.state;
  reading.atr = std::move(status.atr);
  return reading;
}

std::uint32_t PcscConnectionCardAccess::Reconnect() {
  return Code(connection_.PcscReconnectExclusive());
}

std::uint32_t PcscConnectionCardAccess::BeginTransaction() {
  return Code(connection_.PcscTouchCard());
}

}  // namespace tw
