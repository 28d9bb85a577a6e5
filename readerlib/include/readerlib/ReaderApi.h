// The reader access library: the only way the program reaches a reader module.
//
// A flat set of synchronous operations on two handles:
//  - ReaderPort: one open serial line to one or more readers (framing, timeout, answer
//    assembly state, response-time stopwatch, byte trace);
//  - Reader: one identified reader on a ReaderPort; how it spells commands, reads its identity
//    and reads answers depends on its firmware family.
//
// Contract for every operation below:
//  - a null handle is accepted: the operation does nothing and returns its neutral value
//    (0, false, an empty string or buffer, FFh) as stated at the operation;
//  - nothing throws;
//  - no operation writes past the DataBuffer it is given;
//  - a missing answer is an empty answer (ASCII: empty text, binary: count 0); the caller
//    words the message.
//
// Operations that run internal exchanges (Transceive, TransceiveTimeout, IdentifyReader,
// ScanStationIds, FlushPort, ResyncReader) run in normal receive mode and restore a raw or
// collect mode afterwards: those modes only affect ReadAnswer/ReadAnswerTimeout called directly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/DataBuffer.h"

namespace tw {

class ReaderPort;
class Reader;

// Manual open settings (used when OpenReaderPort gets no scan flag).
struct PortSettings {
  std::int32_t baudRate = 9600;
  std::uint8_t binaryProtocol = 0;  // 0 ASCII framing, 1 binary framing
};

// Communication settings written into a reader's EEPROM by ConfigureReader.
struct ReaderSetup {
  std::int32_t baudRate = 9600;
  std::uint8_t binaryProtocol = 0;
  std::uint8_t stationId = 1;
};

// Scan flags of OpenReaderPort.
inline constexpr int kScanStationQuery = 1;   // scan; binary probe "g" to all stations
inline constexpr int kScanUserPortProbe = 2;  // scan; binary probe "pr" to all stations
inline constexpr int kScanFirstFourRates = 4;  // only 9600, 115200, 460800, 57600

// Receive modes.
inline constexpr std::uint8_t kReceiveNormal = 0;
inline constexpr std::uint8_t kReceiveRaw = 1;
inline constexpr std::uint8_t kReceiveCollect = 2;

inline constexpr std::uint32_t kDefaultTimeoutMs = 300;
inline constexpr std::uint8_t kBroadcastStation = 0xFF;
inline constexpr std::uint8_t kNoStatus = 0xFF;

// ---- Library-wide -------------------------------------------------------------------------

// "3.3.0".
std::string GetLibraryVersion();

// Command-name table lookup: 1..50, or 0 for any text that is not a table name (such text is
// sent to the reader unchanged as a raw command code). Case-insensitive, whole name.
int LookupCommand(std::string_view name);

// ---- Port operations ----------------------------------------------------------------------

// Opens a serial line. The name must be a device path beginning with "/dev/" or a name
// "comN" (any case; means /dev/ttyS(N-1)); any other name gives null without touching a
// device. With kScanStationQuery or kScanUserPortProbe set, baud rate and framing are found by
// probing the baud scan table; otherwise `settings` gives them. Returns null when the device
// cannot be opened (missing, in use by another program) or no reader answers a scan. Without
// a scan in binary framing, the first answers of ScanStationIds or IdentifyReader tell whether
// the reader puts a status byte in front of its answers.
ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings);

// Told by a scan which rate and framing it tries, before each step and while it listens (at
// least every 50 ms then); returning false cancels the scan, and OpenReaderPort closes the line
// and returns null. Without a scan it is never called.
using ScanProgress = std::function<bool(std::int32_t baudRate, bool binaryFraming)>;
ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings,
                           const ScanProgress& progress);

// A scan that starts where the reader was last found: `lastSeen`'s rate first, its framing
// first there, then the rest of the scan table in its order. Reopening a reader that has just
// restarted (after a reset or a firmware update) so takes one probe instead of a search
// through every slower rate. A rate outside the (possibly limited) table is ignored.
ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings,
                           const ScanProgress& progress, const std::optional<PortSettings>& lastSeen);

// Drops DTR and RTS, closes the line and frees the port. Null: nothing.
void ClosePort(ReaderPort* port);

// Station IDs that answered the station-ID query within the rate's listening time, in order of
// arrival. Station 00h cannot be listed. Null: empty.
std::vector<std::uint8_t> ScanStationIds(ReaderPort* port);

// Stores 1 for 1 and 0 for anything else; returns the stored value. Null: 0.
std::uint8_t SetBinaryProtocol(ReaderPort* port, std::uint8_t binary);
std::uint8_t IsBinaryProtocol(const ReaderPort* port);  // Null: 0.
std::int32_t GetBaudRate(const ReaderPort* port);       // Null: 0.
// True while the line is open and the other end has not hung up. Null: false.
bool IsPortAlive(const ReaderPort* port);
// The lower-cased name the port was opened with. Null: empty.
std::string GetPortName(const ReaderPort* port);

// Purges the line and drains it for the port timeout (in normal receive mode). Null: nothing.
void FlushPort(ReaderPort* port);

// Empties the assembly buffer and sets the mode (0 normal, 1 raw, 2 collect). Returns port.
ReaderPort* SetReceiveMode(ReaderPort* port, std::uint8_t mode);
std::uint8_t GetReceiveMode(const ReaderPort* port);  // Null: 0.

// Null port: sets / gets the library default timeout taken by ports opened later.
ReaderPort* SetTimeout(ReaderPort* port, std::uint32_t milliseconds);
std::uint32_t GetTimeout(const ReaderPort* port);

// ---- Reader operations --------------------------------------------------------------------

// Identifies the reader at `stationId` (FFh = broadcast) from its version text and creates the
// Reader of its family (an unrecognised firmware gives an Unknown reader). `familyHint` presets
// the version text (the application passes 0). Null port: null.
Reader* IdentifyReader(ReaderPort* port, std::uint8_t stationId, int familyHint);
void ReleaseReader(Reader* reader);  // the port stays open

// SendCommand with "reset" and empty data; bytes written. Null: 0.
int ResetReader(Reader* reader);

// Translates, frames and writes one command. Result: bytes written; -1 when the frame is empty
// (unsupported command and no data). Null: 0.
int SendCommand(Reader* reader, std::string_view name, const DataBuffer& data);

// True when the command, spelled for the reader's family, is too long for one frame (LEN
// counts at most 255 bytes; an ISO command wrapped for "transfer data" at most 254). Such a
// command is never sent, not even cut short. False for a command the family does not spell
// given without data (nothing to send, not too long). Null: false.
bool IsCommandTooLong(Reader* reader, std::string_view name, const DataBuffer& data);

// SendCommand, then ReadAnswer, in normal receive mode. Input left over from earlier answers is
// dropped before the command is written, so the answer is never made of an earlier one; a
// command that was not written (empty frame, failed write) is not waited for and gives an
// empty answer. Returns `answer` (emptied for null).
DataBuffer& Transceive(Reader* reader, std::string_view name, const DataBuffer& data,
                       DataBuffer& answer);
DataBuffer& TransceiveTimeout(Reader* reader, std::string_view name, const DataBuffer& data,
                              DataBuffer& answer, std::uint32_t milliseconds);

// Read one answer in the port's receive mode (emptied first). Returns `answer`.
DataBuffer& ReadAnswer(Reader* reader, DataBuffer& answer);
DataBuffer& ReadAnswerTimeout(Reader* reader, DataBuffer& answer, std::uint32_t milliseconds);

// True when the name is a table name that the reader's family spells. Null: false.
bool IsCommandSupported(Reader* reader, std::string_view name);

// Clears any partial command in the reader: "." twice, waits for "?", flushes. Null: nothing.
void ResyncReader(Reader* reader);

std::string GetFirmwareVersion(const Reader* reader);  // Null: empty.
std::string GetSerialNumber(const Reader* reader);     // Null: empty; "N/A" without registers.
std::uint8_t GetStationId(const Reader* reader);       // Null: 0.
// False when neither the version query nor the probe of IdentifyReader got any answer: the
// Unknown reader then stands for a silent line, not for an unrecognised firmware. Null: false.
bool ReaderAnswered(const Reader* reader);
// Name of the library's firmware family ("Plenivox", "Mifare 0.14", "Unknown", ...). Null: empty.
std::string GetFamilyName(const Reader* reader);
ReaderPort* GetReaderPort(Reader* reader);              // Null: null.

// broadcast = (flag == 1). Returns reader.
Reader* SetBroadcast(Reader* reader, std::uint8_t flag);

// Writes station ID, baud code and framing flag into the reader's registers and resets it.
// Families without registers do nothing. Null: nothing.
void ConfigureReader(Reader* reader, const ReaderSetup& setup);

// Arms response-time measurement: every later write is measured.
void StartResponseTimer(Reader* reader);
// First-byte time minus transmission time, ms; 0 while pending or when none was made.
double GetResponseTime(const Reader* reader);

// Byte trace of writes (">>") and reads ("<<"), at most 2047 characters.
void SetDebugTrace(Reader* reader, std::uint8_t on);
// Hands out the trace text and empties it. Null: empty.
std::string TakeDebugTrace(Reader* reader);

// True when the last read met a binary answer of 256 data bytes (LEN 00h), which a counted
// answer cannot hold: that answer was given as empty, and this tells it from no answer. Set
// back to false. Null: false.
bool TakeAnswerTooLong(Reader* reader);

// Status byte of the last binary answer, then set back to FFh. Null: FFh.
std::uint8_t TakeLastStatus(Reader* reader);
// 0 ASCII framing; 1 binary without status prefix; 2 binary with status prefix. Null: 0.
std::uint8_t GetStatusMode(const Reader* reader);

}  // namespace tw
