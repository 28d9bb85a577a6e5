#include "session/SettingsDocument.h"

#include <cerrno>
#include <cstring>

#include "session/AtomicFileWriter.h"
#include "readerlib/InputFile.h"

namespace tw {

namespace {

SettingsDocument::Result FileError(std::string_view step, const std::string& path, int error) {
  SettingsDocument::Result result;
  result.status = SettingsDocument::Status::kFileError;
  result.message = std::string(step) + " \"" + path + "\": " + std::strerror(error);
  return result;
}

SettingsDocument::Result NoReader() {
  return {SettingsDocument::Status::kNoReaderOpen, std::string(kNoReaderOpened)};
}

}  // namespace

SettingsDocument::Result SettingsDocument::Save(const std::string& path, bool readerOpen) const {
  if (!readerOpen) return NoReader();
  const AtomicFileWriter::Result written = AtomicFileWriter::Replace(path, sections_.Store());
  if (!written.ok) return {Status::kFileError, written.message};
  return {};
}

SettingsDocument::Result SettingsDocument::Open(const std::string& path, bool readerOpen) const {
  if (!readerOpen) return NoReader();

  const InputFile file = ReadInputFile(path, kMaxLoadBytes);
  switch (file.status) {
    case InputFile::Status::kOk: break;
    case InputFile::Status::kCannotOpen: return FileError("Cannot open", path, file.error);
    case InputFile::Status::kNotRegular:
      return {Status::kFileError, InputFileProblem(file, path, "settings file")};
    case InputFile::Status::kCannotRead: return FileError("Cannot read", path, file.error);
    case InputFile::Status::kTooLarge:
      // Part of a file would set some pages and leave others as they were.
      return {Status::kFileError,
              "\"" + path + "\" is too large for a settings file (more than " +
                  std::to_string(kMaxLoadBytes / (1024 * 1024)) + " MiB); nothing was loaded."};
  }
  sections_.Load(file.bytes);
  return {};
}

}  // namespace tw
