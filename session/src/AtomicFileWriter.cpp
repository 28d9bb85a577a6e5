#include "session/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tw {

namespace {

AtomicFileWriter::Result Failure(std::string_view step, const std::string& path, int error) {
  AtomicFileWriter::Result result;
  result.error = error;
  result.message = std::string(step) + " \"" + path + "\": " + std::strerror(error);
  return result;
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The kernel's protected_symlinks rule: a link in a sticky world-writable folder is followed
// only when this user owns it or the link's owner owns the folder.
bool MayFollow(const std::string& path, const struct stat& link) {
  struct stat folder {};
  if (stat(DirectoryOf(path).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// The file to replace: the name itself, or where a link under it points so that the link
// survives the rename. Empty with `error` set when the link may not be followed.
std::string ResolveTarget(const std::string& path, AtomicFileWriter::Links links, int& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  if (links == AtomicFileWriter::Links::kRefuse || !MayFollow(path, info)) {
    error = ELOOP;
    return {};
  }
  if (char* resolved = realpath(path.c_str(), nullptr)) {
    std::string target(resolved);
    std::free(resolved);
    return target;
  }
  return path;
}

std::string BaseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// The name is unique per process and call; O_EXCL settles races with other processes.
int CreateTemporary(const std::string& target, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = DirectoryOf(target) + "/." + BaseNameOf(target) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // durability of the rename only; the content is already safe either way
  close(fd);
}

}  // namespace

AtomicFileWriter::Result AtomicFileWriter::Replace(const std::string& path, std::string_view content,
                                                   Links links) {
  if (path.empty()) return Failure("Cannot write", path, ENOENT);
  int linkError = 0;
  const std::string target = ResolveTarget(path, links, linkError);
  if (target.empty()) {
    return Result{false, linkError, "\"" + path + "\" is a symbolic link that is not followed here; name the file itself."};
  }
  // A FIFO, a device or a folder under the name is not a file to replace: renaming over it
  // would destroy it (as root even /dev/null).
  struct stat present {};
  if (stat(target.c_str(), &present) == 0 && !S_ISREG(present.st_mode)) {
    return Failure("Cannot replace", path, S_ISDIR(present.st_mode) ? EISDIR : EINVAL);
  }

  std::string tempPath;
  const int fd = CreateTemporary(target, tempPath);
  if (fd < 0) return Failure("Cannot create a temporary file for", path, errno);

  struct stat existing {};
  if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    fchmod(fd, existing.st_mode & 07777);
  }

  int error = 0;
  const char* step = nullptr;
  if (!WriteAll(fd, content)) {
    error = errno;
    step = "Cannot write";
  } else if (fsync(fd) != 0) {
    error = errno;
    step = "Cannot flush";
  }
  if (close(fd) != 0 && step == nullptr) {
    error = errno;
    step = "Cannot write";
  }
  if (step == nullptr && rename(tempPath.c_str(), target.c_str()) != 0) {
    error = errno;
    step = "Cannot replace";
  }
  if (step != nullptr) {
    unlink(tempPath.c_str());
    return Failure(step, path, error);
  }
  SyncDirectory(DirectoryOf(target));
  return Result{true, 0, {}};
}

}  // namespace tw
