// The PC/SC calls the status window makes on the open card handle. PcscLiteCardAccess makes
// them through pcsc-lite; tests give scripted results.
#pragma once

#include <cstdint>
#include <vector>

namespace tw {

// PC/SC result codes as 32-bit values (pcsc-lite's LONG is wider on 64-bit systems).
inline constexpr std::uint32_t kPcscSuccess = 0;
inline constexpr std::uint32_t kPcscRemovedCard = 0x80100069;  // SCARD_W_REMOVED_CARD

// Card state bits of pcsc-lite. It reports (event counter << 16) | bits; only the low 16
// bits are state.
inline constexpr std::uint32_t kPcscStateUnknown = 0x0001;
inline constexpr std::uint32_t kPcscStateAbsent = 0x0002;
inline constexpr std::uint32_t kPcscStatePresent = 0x0004;
inline constexpr std::uint32_t kPcscStateSwallowed = 0x0008;  // in place, not powered
inline constexpr std::uint32_t kPcscStatePowered = 0x0010;
inline constexpr std::uint32_t kPcscStateNegotiable = 0x0020;
inline constexpr std::uint32_t kPcscStateSpecific = 0x0040;

struct PcscCardReading {
  std::uint32_t result = kPcscSuccess;
  std::uint32_t state = 0;
  std::vector<std::uint8_t> atr;
};

class PcscCardAccess {
 public:
  virtual ~PcscCardAccess() = default;

  // SCardStatus on the card handle.
  virtual PcscCardReading QueryStatus() = 0;
  // SCardReconnect: exclusive, T=1, card left as it is.
  virtual std::uint32_t Reconnect() = 0;
  // SCardBeginTransaction / SCardEndTransaction (card left as it is).
  virtual std::uint32_t BeginTransaction() = 0;
  virtual std::uint32_t EndTransaction() = 0;
};

}  // namespace tw
