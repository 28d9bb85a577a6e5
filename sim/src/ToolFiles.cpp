#include "sim/ToolFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

namespace tw::sim {

namespace {

constexpr std::size_t kPasswordLineMaxBytes = 16 + 2;

std::string quoted(const std::string& path) { return "\"" + path + "\""; }

std::string failure(std::string_view step, const std::string& path, int error) {
  return std::string(step) + " " + quoted(path) + ": " + std::strerror(error);
}

struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opened without blocking and checked to be a regular file; -1 with `error` set otherwise.
int openRegular(const std::string& path, std::string_view kind, std::string& error, struct stat& info) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = failure("cannot open the " + std::string(kind), path, errno);
    return -1;
  }
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = "the " + std::string(kind) + " " + quoted(path) + " is not a regular file";
    return -1;
  }
  return fd;
}

// Up to `limit` bytes; false on a read error.
bool readUpTo(int fd, std::size_t limit, std::string& bytes) {
  char chunk[64 * 1024];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof chunk, limit - bytes.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ToolInput readToolInput(const std::string& path, std::size_t maxBytes, std::string_view kind) {
  ToolInput input;
  struct stat info {};
  const Descriptor in(openRegular(path, kind, input.error, info));
  if (in.fd < 0) return input;
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    input.error = "the " + std::string(kind) + " " + quoted(path) + " is too large";
    return input;
  }
  std::string bytes;
  // One byte more than allowed shows a file that grew while it was read.
  if (!readUpTo(in.fd, maxBytes + 1, bytes)) {
    input.error = failure("cannot read the " + std::string(kind), path, errno);
    return input;
  }
  if (bytes.size() > maxBytes) {
    input.error = "the " + std::string(kind) + " " + quoted(path) + " is too large";
    return input;
  }
  input.bytes = std::move(bytes);
  return input;
}

ToolInput readPasswordLine(const std::string& path, std::ostream& warnings) {
  ToolInput input;
  struct stat info {};
  const Descriptor in(openRegular(path, "password file", input.error, info));
  if (in.fd < 0) return input;
  if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    warnings << "warning: the password file " << quoted(path) << " can be read by other users\n";
  }
  std::string line;
  char c = 0;
  while (line.size() < kPasswordLineMaxBytes) {
    const ssize_t got = ::read(in.fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      input.error = failure("cannot read the password file", path, errno);
      return input;
    }
    if (got == 0 || c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    line.push_back(c);
  }
  input.bytes = std::move(line);
  return input;
}

std::string writeToolOutput(const std::string& path, std::string_view bytes) {
  if (path.empty()) return "no output file named";
  struct stat existing {};
  const bool exists = ::lstat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) return quoted(path) + " exists and is not a regular file; it is left alone";

  static std::atomic<unsigned> counter{0};
  const std::string stem = folderOf(path) + "/." + baseNameOf(path) + ".";
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return failure("cannot create a temporary file for", path, errno);
  }
  if (fd < 0) return failure("cannot create a temporary file for", path, EEXIST);
  if (exists) ::fchmod(fd, existing.st_mode & 07777);

  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  const int writeError = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(temporary.c_str());
    return failure("cannot write", path, written ? errno : writeError);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure("cannot replace", path, error);
  }
  return {};
}

}  // namespace tw::sim
