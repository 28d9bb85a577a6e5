#include "readerlib/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace tw {

namespace {

InputFile Failed(InputFile::Status status, int error = 0) {
  InputFile file;
  file.status = status;
  file.error = error;
  return file;
}

// Closes the descriptor however the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

InputFile ReadInputFile(const std::string& path, std::size_t maxBytes) {
  Descriptor in{-1};
  do {
    in.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (in.fd < 0 && errno == EINTR);
  if (in.fd < 0) return Failed(InputFile::Status::kCannotOpen, errno);

  struct stat info {};
  if (::fstat(in.fd, &info) != 0) return Failed(InputFile::Status::kCannotRead, errno);
  if (!S_ISREG(info.st_mode)) return Failed(InputFile::Status::kNotRegular);
  if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return Failed(InputFile::Status::kTooLarge);
  }

  InputFile file;
  file.bytes.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(in.fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(InputFile::Status::kCannotRead, errno);
    }
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    if (count > maxBytes - file.bytes.size()) return Failed(InputFile::Status::kTooLarge);
    file.bytes.append(chunk, count);
  }
  return file;
}

std::string InputFileProblem(const InputFile& file, const std::string& path, std::string_view kind) {
  const std::string quoted = "\"" + path + "\"";
  switch (file.status) {
    case InputFile::Status::kOk: return {};
    case InputFile::Status::kCannotOpen: return "Cannot open " + quoted + ": " + std::strerror(file.error);
    case InputFile::Status::kNotRegular: return quoted + " is not a regular file.";
    case InputFile::Status::kTooLarge: return quoted + " is too large for a " + std::string(kind) + ".";
    case InputFile::Status::kCannotRead: return "Cannot read " + quoted + ": " + std::strerror(file.error);
  }
  return {};
}

}  // namespace tw
