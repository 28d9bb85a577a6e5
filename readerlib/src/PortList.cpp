#include "readerlib/PortList.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace tw {

namespace {

// Built-in ttyS ports exist for every possible UART; only those with hardware report a type.
bool IsPlaceholderPort(int fd, const std::string& name) {
  if (!name.starts_with("ttyS")) return false;
  serial_struct info{};
  return ::ioctl(fd, TIOCGSERIAL, &info) != 0 || info.type == PORT_UNKNOWN;
}

}  // namespace

bool CanOpenSerialPort(const std::string& devicePath) {
  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool usable = ::isatty(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                      !IsPlaceholderPort(fd, std::filesystem::path(devicePath).filename());
  ::close(fd);
  return usable;
}

std::vector<std::string> ListSerialPorts() {
  std::vector<std::string> ports;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/tty", error)) {
    if (!std::filesystem::exists(entry.path() / "device", error)) continue;
    const std::string path = "/dev/" + entry.path().filename().string();
    if (CanOpenSerialPort(path)) ports.push_back(path);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

}  // namespace tw
