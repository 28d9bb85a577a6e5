// PC/SC transport: reader modules behind a smart-card reader driver, reached through pcscd.
//
// No ReaderPort or Reader exists for such a reader. One PcscConnection (context, card handle,
// connection kind) carries reader commands as driver control requests and ISO 7816 APDUs for
// the card in the field:
//  - kind 1, the maker's reader ("Kro RFID to PC/SC ..."): a text request, the command code
//    characters, then ":" and the data as raw bytes when data follow;
//  - kind 2, any other reader: a CCID escape message (header 6Bh, payload A0h + code + data),
//    answered by a message of type 83h whose payload follows an A0h byte.
//
// Contract for every operation below:
//  - nothing throws and nothing blocks once pcscd has gone: every failure is a status;
//  - statuses are pcsc-lite's LONG values (0 success; SCARD_E_..., SCARD_W_...);
//  - no operation writes past the answer span it is given; an answer that does not fit gives
//    SCARD_E_INSUFFICIENT_BUFFER and length 0;
//  - on any failure the answer length is 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// Device types, derived from the device name chosen by the user.
inline constexpr int kDeviceSerial = 0;     // "/dev/..." or "comN" (any case)
inline constexpr int kDeviceMakerPcsc = 1;  // "Kro RFID to PC/SC..." (any case)
inline constexpr int kDeviceOtherPcsc = 2;  // any other PC/SC reader name

// How the maker's PC/SC reader names begin (compared in any case).
inline constexpr std::string_view kMakerPcscReaderPrefix = "Kro RFID to PC/SC";

int DeviceTypeOf(std::string_view deviceName);

// Driver control function numbers; the control code is pcsc-lite's SCARD_CTL_CODE(n).
inline constexpr unsigned kTextControlFunction = 2052;
inline constexpr unsigned kEscapeFunction = 3100;
// Sent around a reset of a kind-2 reader with a 4-byte value 0 (before) and 1 (after).
inline constexpr unsigned kReaderModeFunction = 3209;
unsigned long PcscControlCodeOf(unsigned function);

// Answer buffer size used for version, register and reset requests.
inline constexpr std::size_t kControlAnswerSize = 514;
// The escape answer travels in a buffer of this size, so a kind-2 answer has at most 514
// data bytes.
inline constexpr std::size_t kEscapeAnswerSize = 525;
inline constexpr std::size_t kEscapeHeaderSize = 11;  // 10-byte header + A0h

// Request encodings, exposed so that tools and tests can show what goes on the wire.
std::vector<std::uint8_t> BuildTextRequest(std::string_view code,
                                           std::span<const std::uint8_t> data);
std::vector<std::uint8_t> BuildEscapeRequest(std::string_view code,
                                             std::span<const std::uint8_t> data);
// The data of an escape answer, a view into `received`: empty unless byte 0 is 83h and byte
// 10 is A0h. The declared length (minus the A0h byte) is cut to the bytes actually received.
std::span<const std::uint8_t> EscapeAnswerData(std::span<const std::uint8_t> received);

// The version text from the answer to "v": the bytes up to the first zero byte, or "Unknown"
// when the answer has fewer than 8 bytes.
std::string PcscVersionText(std::span<const std::uint8_t> answer);

enum class PcscOpenResult {
  Connected,
  CannotOpenDevice,  // no PC/SC context (pcscd not running)
  CannotOpenReader,  // the reader refused the connection or does not exist
};
// "Can not open communication device!", "Can not open reader!", or empty for Connected.
std::string_view PcscOpenMessage(PcscOpenResult result);

// True for the results that say the reader or pcscd itself is no longer there (reader
// unplugged, service stopped or restarted): the connection cannot recover, unlike a missing
// card or a refused command, so loops must end and the user must open the reader again.
bool IsPcscDeviceGone(long status);

struct PcscCardStatus {
  long status = 0;
  // SCARD_ABSENT / PRESENT / SWALLOWED / POWERED / NEGOTIABLE / SPECIFIC bits; pcsc-lite's
  // event counter in the upper half is removed. 0 when the query failed.
  std::uint32_t state = 0;
  std::vector<std::uint8_t> atr;  // empty when the query failed
};

enum class CardDisposition { Reset, Leave };

// The names pcscd lists, in its order; empty when pcscd is not running or lists none.
std::vector<std::string> ListPcscReaders();

// One connection to one PC/SC reader. Not copyable; closing happens in PcscDisconnect or on
// destruction (which leaves the card).
class PcscConnection {
 public:
  PcscConnection() = default;
  ~PcscConnection();
  PcscConnection(const PcscConnection&) = delete;
  PcscConnection& operator=(const PcscConnection&) = delete;

  // Establishes a context and connects in direct share mode, which works with or without a
  // card. A card-removed warning still counts as connected. A previous connection is closed
  // first (leaving the card).
  PcscOpenResult PcscConnect(std::string_view readerName);

  // Sends one reader command by the control path of the connection kind. `answerLength` is
  // the number of bytes written to `answer`. Not connected: SCARD_E_NOT_READY. Kind 2:
  // the handle is first reconnected in direct share mode; a failure other than "no card"
  // gives SCARD_F_UNKNOWN_ERROR; a malformed escape answer gives success with length 0.
  // Kind 0: SCARD_F_UNKNOWN_ERROR.
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                   std::span<std::uint8_t> answer, std::size_t& answerLength);

  // Sends one APDU to the card: reconnect exclusive with T=1 leaving the card, then transmit
  // inside a transaction. Returns the first failing step's status.
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength);

  // A raw control request with SCARD_CTL_CODE(function).
  long PcscControlCode(unsigned function, std::span<const std::uint8_t> input,
                       std::span<std::uint8_t> output, std::size_t& outputLength);
  // SCARD_CTL_CODE(function) with a 4-byte value (least significant byte first) and a 4-byte
  // output, the form the reader-mode request takes.
  long PcscControlValue(unsigned function, std::uint32_t value);

  // Disconnects (resetting or leaving the card) and releases the context. Safe to repeat.
  void PcscDisconnect(CardDisposition disposition = CardDisposition::Reset);

  // The version text from the request "v": "Unknown" when fewer than 8 bytes come back (or
  // none at all). The text ends at the first zero byte.
  std::string PcscReadVersion();
  // Ten upper-case hex digits: the first answer byte of "rp" with register 00h..04h each.
  // Empty when any of the five requests gets no answer.
  std::string PcscReadDeviceId();

  // SCardStatus on the card handle. After the card was pulled this is SCARD_W_REMOVED_CARD
  // until PcscReconnectExclusive succeeds.
  PcscCardStatus PcscQueryStatus();
  // Reconnect in exclusive share mode with T=1, leaving the card.
  long PcscReconnectExclusive();
  // Begins and ends a transaction (leaving the card), so that pcscd powers a card it had
  // powered down and its ATR can be read again. The status is the begin's.
  long PcscTouchCard();

  bool IsConnected() const { return connected_; }
  int Kind() const { return kind_; }
  const std::string& ReaderName() const { return readerName_; }

 private:
  long ControlText(std::string_view code, std::span<const std::uint8_t> data,
                   std::span<std::uint8_t> answer, std::size_t& answerLength);
  long ControlEscape(std::string_view code, std::span<const std::uint8_t> data,
                     std::span<std::uint8_t> answer, std::size_t& answerLength);

  // pcsc-lite's SCARDCONTEXT and SCARDHANDLE are both LONG.
  long context_ = 0;
  long card_ = 0;
  bool hasContext_ = false;
  bool connected_ = false;
  int kind_ = kDeviceSerial;
  std::string readerName_;
};

}  // namespace tw
