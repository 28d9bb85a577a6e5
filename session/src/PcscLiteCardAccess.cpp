#include "session/PcscLiteCardAccess.h"

#include <winscard.h>

#include <array>

namespace tw {

static_assert(static_cast<std::uint32_t>(SCARD_W_REMOVED_CARD) == kPcscRemovedCard);
static_assert(SCARD_ABSENT == kPcscStateAbsent && SCARD_PRESENT == kPcscStatePresent &&
              SCARD_SWALLOWED == kPcscStateSwallowed && SCARD_POWERED == kPcscStatePowered &&
              SCARD_NEGOTIABLE == kPcscStateNegotiable && SCARD_SPECIFIC == kPcscStateSpecific &&
              SCARD_UNKNOWN == kPcscStateUnknown);

namespace {
std::uint32_t Code(LONG result) { return static_cast<std::uint32_t>(result); }
}  // namespace

PcscCardReading PcscLiteCardAccess::QueryStatus() {
  std::array<char, 500> readerName{};
  DWORD readerLength = readerName.size();
  std::array<BYTE, 200> atr{};
  DWORD atrLength = atr.size();
  DWORD state = 0;
  DWORD protocol = 0;
  PcscCardReading status;
  status.result = Code(SCardStatus(static_cast<SCARDHANDLE>(handle_), readerName.data(),
                                   &readerLength, &state, &protocol, atr.data(), &atrLength));
  if (status.result == kPcscSuccess) {
    status.state = static_cast<std::uint32_t>(state);
    status.atr.assign(atr.begin(), atr.begin() + (atrLength < atr.size() ? atrLength : atr.size()));
  }
  return status;
}

std::uint32_t PcscLiteCardAccess::Reconnect() {
  DWORD protocol = 0;
  return Code(SCardReconnect(static_cast<SCARDHANDLE>(handle_), SCARD_SHARE_EXCLUSIVE,
                             SCARD_PROTOCOL_T1, SCARD_LEAVE_CARD, &protocol));
}

std::uint32_t PcscLiteCardAccess::BeginTransaction() {
  return Code(SCardBeginTransaction(static_cast<SCARDHANDLE>(handle_)));
}

std::uint32_t PcscLiteCardAccess::EndTransaction() {
  return Code(SCardEndTransaction(static_cast<SCARDHANDLE>(handle_), SCARD_LEAVE_CARD));
}

}  // namespace tw
