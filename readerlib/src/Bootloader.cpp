// The flat bootloader operations over the program's one upload session.
#include "readerlib/Bootloader.h"

#include <algorithm>

#include "readerlib/src/UploadSession.h"

namespace tw {

bool FirmwareKeyFromPassword(std::string_view password, std::span<std::uint8_t, kFirmwareKeySize> key) {
  std::fill(key.begin(), key.end(), std::uint8_t{0});
  if (password.size() > kFirmwarePasswordMaxLength) return false;
  std::transform(password.begin(), password.end(), key.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
  return true;
}

int PrepareUpload(Reader* reader, const std::uint8_t* image, std::size_t length,
                  std::span<const std::uint8_t, kFirmwareKeySize> key, std::uint8_t modeFlag) {
  return UploadSession::Process().prepare(reader, image, length, key, modeFlag);
}

std::uint8_t SendNextChunk(Reader* reader) { return UploadSession::Process().sendNextChunk(reader); }

void RewindUpload() { UploadSession::Process().rewind(); }

void EndUpload() { UploadSession::Process().end(); }

std::string_view UploadResultMessage(int result) {
  switch (result) {
    case kUploadChunkAccepted: return {};
    case kUploadComplete: return "Upload complete!";
    case kUploadEndOfData: return "Unexpected end of data!";
    case kUploadUpdateError: return "Error during update process!\n\rRetry update process.";
    case kUploadFrameError: return "Frame error!";
    case kUploadWrongFirmwareType: return "Firmware type does not match with modul type!";
    case kUploadNoResponse: return "Reader does not respond!";
    case kUploadNoBootloader: return "Currently no bootloader active!";
    case kUploadNoReader: return "Invalid reader handle!";
    default: return "Unknown Error!";
  }
}

std::string_view PrepareUploadMessage(int result) {
  switch (result) {
    case kPrepareHeaderMismatch: return "Password incorrect or invalid firmware file!";
    case kPrepareNoReader: return "Invalid reader handle!";
    case kPrepareNothingToUpload: return "File too small, nothing to update!";
    default: return result < 0 ? "Unknown Error!" : std::string_view();
  }
}

}  // namespace tw
