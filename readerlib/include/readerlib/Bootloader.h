// Firmware upload through a reader's bootloader.
//
// An encrypted firmware image (.efw) is an 8-byte check block followed by 256-byte chunks,
// enciphered with two-key triple DES block by block under a key that evolves with every
// block. The host deciphers one chunk at a time and sends bytes 0..248 of it to the bootloader
// as the data of one binary frame with an empty command code; the bootloader answers each
// frame with one character.
//
// The library keeps one upload per program (not per reader): PrepareUpload starts it,
// SendNextChunk advances it, RewindUpload starts it again from the beginning. The image stays
// the caller's and must stay alive and unchanged while the upload runs. The key is copied;
// every copy is wiped when the upload is replaced, when it is rewound and at program exit.
//
// Contract:
//  - a null Reader gives -1 (PrepareUpload) or kUploadNoReader (SendNextChunk);
//  - nothing throws; not thread-safe (one upload, driven from one thread);
//  - the bootloader is reached with binary framing only: on a port in ASCII framing
//    SendNextChunk sends nothing and reports kUploadNoBootloader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tw {

class Reader;

inline constexpr std::size_t kFirmwareKeySize = 16;
inline constexpr std::size_t kFirmwarePasswordMaxLength = 16;
inline constexpr std::size_t kUploadChunkSize = 256;
inline constexpr std::size_t kUploadFrameDataSize = 249;

// PrepareUpload results below 1.
inline constexpr int kPrepareNothingToUpload = 0;
inline constexpr int kPrepareNoReader = -1;
inline constexpr int kPrepareHeaderMismatch = -2;

// SendNextChunk results.
inline constexpr std::uint8_t kUploadComplete = 0;          // "R"
inline constexpr std::uint8_t kUploadEndOfData = 1;         // image ended inside a chunk
inline constexpr std::uint8_t kUploadUpdateError = 2;       // "E"
inline constexpr std::uint8_t kUploadFrameError = 3;        // "F"
inline constexpr std::uint8_t kUploadWrongFirmwareType = 4;  // "X"
inline constexpr std::uint8_t kUploadNoResponse = 5;        // six sends without an answer
inline constexpr std::uint8_t kUploadNoBootloader = 6;      // the reader runs other firmware
inline constexpr std::uint8_t kUploadNoReader = 7;
inline constexpr std::uint8_t kUploadUnknownAnswer = 8;
inline constexpr std::uint8_t kUploadChunkAccepted = 255;   // "W": send the next chunk

// Key material of a firmware password: its characters followed by zero bytes up to 16 bytes.
// A password longer than 16 characters is refused: false, and `key` is all zeros. The caller
// wipes `key` (SecureWipe) once the upload is prepared.
bool FirmwareKeyFromPassword(std::string_view password, std::span<std::uint8_t, kFirmwareKeySize> key);

// Starts a new upload of `image` (`length` bytes, the whole .efw file), forgetting the previous
// one first. Deciphers the check block with `key`. `modeFlag` bit 0 selects the first-frame
// marker (07h instead of 06h; the firmware page sets it for "Write EEPROM data").
// Returns the number of whole chunks, (length - 8) / 256; 0 when length < 16 or image is null;
// -1 without a reader; -2 when the check block does not decipher to the header pattern
// (wrong password or not a firmware file). Nothing is sent to the reader. Only a result >= 0
// from an image of 16 bytes or more leaves an upload prepared.
int PrepareUpload(Reader* reader, const std::uint8_t* image, std::size_t length,
                  std::span<const std::uint8_t, kFirmwareKeySize> key, std::uint8_t modeFlag);

// Asks the reader for its version ("v"); an answer that does not begin with "Bootloader" gives
// kUploadNoBootloader. Then deciphers the next chunk, sends its first 249 bytes (the first
// chunk after preparing or rewinding carries the marker in byte 0) and waits 1000 ms for the
// answer, sending the same frame again while none comes, six sends in all.
// Returns one of the kUpload... results.
std::uint8_t SendNextChunk(Reader* reader);

// Starts the prepared upload again: initial key, first chunk, marker again.
void RewindUpload();

// Forgets the upload and wipes its key, so that nothing refers to the caller's image any more
// (call it before freeing the image). A later SendNextChunk finds no image: kUploadEndOfData.
void EndUpload();

// The firmware page's message for a SendNextChunk result: "Upload complete!", "Frame error!",
// ...; "Unknown Error!" for any result not listed; empty for kUploadChunkAccepted.
std::string_view UploadResultMessage(int result);

// The message for a PrepareUpload result below 1 ("Password incorrect or invalid firmware
// file!", "Invalid reader handle!", "File too small, nothing to update!"); empty otherwise.
std::string_view PrepareUploadMessage(int result);

}  // namespace tw
