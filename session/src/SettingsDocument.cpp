#include "session/SettingsDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "session/AtomicFileWriter.h"

namespace tw {

namespace {

SettingsDocument::Result FileError(std::string_view step, const std::string& path, int error) {
  SettingsDocument::Result result;
  result.status = SettingsDocument::Status::kFileError;
  result.message = std::string(step) + " \"" + path + "\": " + std::strerror(error);
  return result;
}

SettingsDocument::Result NoReader() {
  return {SettingsDocument::Status::kNoReaderOpen, std::string(kNoReaderOpened), false};
}

}  // namespace

SettingsDocument::Result SettingsDocument::Save(const std::string& path, bool readerOpen) const {
  if (!readerOpen) return NoReader();
  const AtomicFileWriter::Result written = AtomicFileWriter::Replace(path, sections_.Store());
  if (!written.ok) return {Status::kFileError, written.message, false};
  return {};
}

SettingsDocument::Result SettingsDocument::Open(const std::string& path, bool readerOpen) const {
  if (!readerOpen) return NoReader();

  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileError("Cannot open", path, errno);
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    const int error = errno;
    close(fd);
    return FileError("Cannot read", path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    close(fd);
    return FileError("Cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }

  std::string text;
  char chunk[16 * 1024];
  bool truncated = false;
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return FileError("Cannot read", path, error);
    }
    if (got == 0) break;
    const std::size_t room = kMaxLoadBytes - text.size();
    const std::size_t count = static_cast<std::size_t>(got);
    text.append(chunk, count < room ? count : room);
    if (count >= room) {
      truncated = count > room || read(fd, chunk, 1) > 0;
      break;
    }
  }
  close(fd);

  sections_.Load(text);
  Result result;
  result.truncated = truncated;
  return result;
}

}  // namespace tw
