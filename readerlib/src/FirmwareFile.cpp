#include "readerlib/FirmwareFile.h"

#include "readerlib/Bootloader.h"
#include "readerlib/InputFile.h"

namespace tw {

namespace {
constexpr std::size_t kCheckBlockSize = 8;
constexpr std::size_t kSmallestFile = 16;
}  // namespace

FirmwareLayout CheckFirmwareLayout(std::size_t fileLength) {
  if (fileLength < kSmallestFile) return FirmwareLayout::kTooSmall;
  if (fileLength > kFirmwareMaxFileSize) return FirmwareLayout::kTooLarge;
  if ((fileLength - kCheckBlockSize) % kUploadChunkSize != 0) return FirmwareLayout::kPartialChunk;
  return FirmwareLayout::kWholeChunks;
}

std::string_view FirmwareLayoutMessage(FirmwareLayout layout) {
  switch (layout) {
    case FirmwareLayout::kWholeChunks: return {};
    case FirmwareLayout::kTooSmall: return PrepareUploadMessage(kPrepareNothingToUpload);
    case FirmwareLayout::kPartialChunk:
      return "The firmware file ends inside a chunk: it is incomplete or damaged. Nothing was sent.";
    case FirmwareLayout::kTooLarge: return "The file is too large for a firmware file.";
  }
  return {};
}

LoadedFirmware LoadFirmwareFile(const std::string& path) {
  LoadedFirmware loaded;
  InputFile file = ReadInputFile(path, kFirmwareMaxFileSize);
  if (!file.ok()) {
    const bool unopened = file.status == InputFile::Status::kCannotOpen || file.status == InputFile::Status::kNotRegular;
    loaded.error = (unopened ? "Unable to open specified file! " : "") + InputFileProblem(file, path, "firmware file");
    return loaded;
  }
  const FirmwareLayout layout = CheckFirmwareLayout(file.bytes.size());
  if (layout != FirmwareLayout::kWholeChunks) {
    loaded.error = std::string(FirmwareLayoutMessage(layout));
    return loaded;
  }
  loaded.image = std::move(file.bytes);
  return loaded;
}

}  // namespace tw
