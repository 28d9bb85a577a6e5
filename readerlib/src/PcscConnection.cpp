#include <reader.h>
#include <winscard.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>

#include "readerlib/Pcsc.h"

namespace tw {

static_assert(std::is_same_v<SCARDCONTEXT, long> && std::is_same_v<SCARDHANDLE, long>,
              "PcscConnection stores handles as long");

namespace {

// pcsc-lite rejects null buffers even with zero length.
const std::uint8_t gEmpty[1] = {0};

const std::uint8_t* SendPointer(std::span<const std::uint8_t> bytes) {
  return bytes.empty() ? gEmpty : bytes.data();
}

std::uint8_t* ReceivePointer(std::span<std::uint8_t> bytes, std::uint8_t* spare) {
  return bytes.empty() ? spare : bytes.data();
}

}  // namespace

PcscConnection::~PcscConnection() { PcscDisconnect(CardDisposition::Leave); }

PcscOpenResult PcscConnection::PcscConnect(std::string_view readerName) {
  PcscDisconnect(CardDisposition::Leave);
  kind_ = DeviceTypeOf(readerName);
  readerName_.assign(readerName);

  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    return PcscOpenResult::CannotOpenDevice;
  }
  context_ = context;
  hasContext_ = true;

  SCARDHANDLE card = 0;
  DWORD protocol = 0;
  const LONG rv =
      SCardConnect(context_, readerName_.c_str(), SCARD_SHARE_DIRECT, 0, &card, &protocol);
  if (rv != SCARD_S_SUCCESS && rv != SCARD_W_REMOVED_CARD) {
    SCardReleaseContext(context_);
    hasContext_ = false;
    return PcscOpenResult::CannotOpenReader;
  }
  card_ = card;
  connected_ = true;
  return PcscOpenResult::Connected;
}

long PcscConnection::PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                                 std::span<std::uint8_t> answer, std::size_t& answerLength) {
  answerLength = 0;
  if (!connected_) return SCARD_E_NOT_READY;
  switch (kind_) {
    case kDeviceMakerPcsc:
      return ControlText(code, data, answer, answerLength);
    case kDeviceOtherPcsc:
      return ControlEscape(code, data, answer, answerLength);
    default:
      return SCARD_F_UNKNOWN_ERROR;
  }
}

long PcscConnection::ControlText(std::string_view code, std::span<const std::uint8_t> data,
                                 std::span<std::uint8_t> answer, std::size_t& answerLength) {
  const std::vector<std::uint8_t> request = BuildTextRequest(code, data);
  return PcscControlCode(kTextControlFunction, request, answer, answerLength);
}

long PcscConnection::ControlEscape(std::string_view code, std::span<const std::uint8_t> data,
                                   std::span<std::uint8_t> answer, std::size_t& answerLength) {
  // Back to direct sharing after a transmit made the handle exclusive. pcsc-lite refuses
  // this reconnect while no card is in the field, yet the handle still carries control
  // requests then, so only other failures stop the request.
  DWORD protocol = 0;
  const LONG reconnect = SCardReconnect(card_, SCARD_SHARE_DIRECT, 0, SCARD_LEAVE_CARD, &protocol);
  if (reconnect != SCARD_S_SUCCESS && reconnect != SCARD_E_NO_SMARTCARD &&
      reconnect != SCARD_W_REMOVED_CARD) {
    // A reader or service that has gone says so; anything else the request cannot explain.
    return IsPcscDeviceGone(reconnect) ? reconnect : SCARD_F_UNKNOWN_ERROR;
  }
  const std::vector<std::uint8_t> request = BuildEscapeRequest(code, data);
  std::array<std::uint8_t, kEscapeAnswerSize> received{};
  std::size_t receivedLength = 0;
  const long rv = PcscControlCode(kEscapeFunction, request, received, receivedLength);
  if (rv != SCARD_S_SUCCESS) return rv;

  const auto payload = EscapeAnswerData(std::span(received).first(receivedLength));
  if (payload.size() > answer.size()) return SCARD_E_INSUFFICIENT_BUFFER;
  std::copy(payload.begin(), payload.end(), answer.begin());
  answerLength = payload.size();
  return SCARD_S_SUCCESS;
}

long PcscConnection::PcscControlCode(unsigned function, std::span<const std::uint8_t> input,
                                     std::span<std::uint8_t> output, std::size_t& outputLength) {
  outputLength = 0;
  if (!connected_) return SCARD_E_NOT_READY;
  std::uint8_t spare[1] = {0};
  DWORD returned = 0;
  const LONG rv = SCardControl(card_, SCARD_CTL_CODE(function), SendPointer(input), input.size(),
                               ReceivePointer(output, spare), output.size(), &returned);
  if (rv != SCARD_S_SUCCESS) return rv;
  if (returned > output.size()) return SCARD_E_INSUFFICIENT_BUFFER;
  outputLength = returned;
  return SCARD_S_SUCCESS;
}

long PcscConnection::PcscControlValue(unsigned function, std::uint32_t value) {
  const std::array<std::uint8_t, 4> input = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  std::array<std::uint8_t, 4> output{};
  std::size_t outputLength = 0;
  return PcscControlCode(function, input, output, outputLength);
}

long PcscConnection::PcscTransmit(std::span<const std::uint8_t> apdu,
                                  std::span<std::uint8_t> answer, std::size_t& answerLength) {
  answerLength = 0;
  if (!connected_) return SCARD_E_NOT_READY;
  DWORD protocol = 0;
  LONG rv = SCardReconnect(card_, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, SCARD_LEAVE_CARD,
                           &protocol);
  if (rv != SCARD_S_SUCCESS) return rv;
  rv = SCardBeginTransaction(card_);
  if (rv != SCARD_S_SUCCESS) return rv;
  std::uint8_t spare[1] = {0};
  DWORD received = answer.size();
  rv = SCardTransmit(card_, SCARD_PCI_T1, SendPointer(apdu), apdu.size(), nullptr,
                     ReceivePointer(answer, spare), &received);
  SCardEndTransaction(card_, SCARD_LEAVE_CARD);
  if (rv != SCARD_S_SUCCESS) return rv;
  if (received > answer.size()) return SCARD_E_INSUFFICIENT_BUFFER;
  answerLength = received;
  return SCARD_S_SUCCESS;
}

void PcscConnection::PcscDisconnect(CardDisposition disposition) {
  if (connected_) {
    SCardDisconnect(card_,
                    disposition == CardDisposition::Reset ? SCARD_RESET_CARD : SCARD_LEAVE_CARD);
  }
  if (hasContext_) SCardReleaseContext(context_);
  connected_ = false;
  hasContext_ = false;
  card_ = 0;
  context_ = 0;
}

std::string PcscConnection::PcscReadVersion() {
  std::array<std::uint8_t, kControlAnswerSize> answer{};
  std::size_t length = 0;
  if (PcscControl("v", {}, answer, length) != SCARD_S_SUCCESS) return PcscVersionText({});
  return PcscVersionText(std::span(answer).first(length));
}

std::string PcscConnection::PcscReadDeviceId() {
  std::string id;
  for (std::uint8_t reg = 0; reg < 5; ++reg) {
    std::array<std::uint8_t, kControlAnswerSize> answer{};
    std::size_t length = 0;
    const std::uint8_t data[1] = {reg};
    if (PcscControl("rp", data, answer, length) != SCARD_S_SUCCESS || length == 0) return {};
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", answer[0]);
    id += digits;
  }
  return id;
}

PcscCardStatus PcscConnection::PcscQueryStatus() {
  PcscCardStatus result;
  if (!connected_) {
    result.status = SCARD_E_NOT_READY;
    return result;
  }
  char name[500];
  DWORD nameLength = sizeof name;
  DWORD state = 0;
  DWORD protocol = 0;
  std::uint8_t atr[MAX_ATR_SIZE];
  DWORD atrLength = sizeof atr;
  result.status = SCardStatus(card_, name, &nameLength, &state, &protocol, atr, &atrLength);
  if (result.status != SCARD_S_SUCCESS) return result;
  result.state = static_cast<std::uint32_t>(state & 0xFFFF);
  result.atr.assign(atr, atr + std::min<DWORD>(atrLength, sizeof atr));
  return result;
}

long PcscConnection::PcscReconnectExclusive() {
  if (!connected_) return SCARD_E_NOT_READY;
  DWORD protocol = 0;
  return SCardReconnect(card_, SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1, SCARD_LEAVE_CARD,
                        &protocol);
}

long PcscConnection::PcscTouchCard() {
  if (!connected_) return SCARD_E_NOT_READY;
  const LONG rv = SCardBeginTransaction(card_);
  if (rv != SCARD_S_SUCCESS) return rv;
  // pcsc-lite answers the first end after a card was put back with SCARD_E_NOT_TRANSACTED,
  // although the transaction did begin and is over.
  SCardEndTransaction(card_, SCARD_LEAVE_CARD);
  return SCARD_S_SUCCESS;
}

}  // namespace tw
