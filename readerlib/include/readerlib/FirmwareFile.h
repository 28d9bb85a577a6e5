// Loading an encrypted firmware file (.efw) before an upload: a check block of 8 bytes, then
// the image in whole chunks of 256 bytes. A file that ends inside a chunk is refused before
// anything is sent, so that an incomplete file can never leave a reader half-flashed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// The chunks of a firmware file take at most 2^31 - 8 bytes.
inline constexpr std::size_t kFirmwareMaxChunkBytes = (std::size_t{1} << 31) - 8;
inline constexpr std::size_t kFirmwareMaxFileSize = 8 + kFirmwareMaxChunkBytes;

enum class FirmwareLayout { kWholeChunks, kTooSmall, kPartialChunk, kTooLarge };

// kTooSmall: shorter than 16 bytes (the upload's own limit); kPartialChunk: the image after
// the check block is not a whole number of chunks.
FirmwareLayout CheckFirmwareLayout(std::size_t fileLength);

// The message for a layout other than kWholeChunks; empty for kWholeChunks.
std::string_view FirmwareLayoutMessage(FirmwareLayout layout);

struct LoadedFirmware {
  std::string image;  // the whole file, still encrypted; empty on failure
  std::string error;  // set on failure, for the user
  bool ok() const { return error.empty(); }
};

// Reads the file (regular files of at most kFirmwareMaxFileSize bytes only) and checks its
// layout.
LoadedFirmware LoadFirmwareFile(const std::string& path);

}  // namespace tw
