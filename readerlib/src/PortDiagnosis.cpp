#include "readerlib/PortDiagnosis.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tw {

namespace {

namespace fs = std::filesystem;

// A typed path may carry terminal control sequences; they are shown, not obeyed.
std::string Shown(const std::string& path) {
  std::string shown = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 0x20 || byte == 0x7f ? '?' : c;
  }
  return shown + '"';
}

// The first line of a small sysfs or procfs file; empty when it is gone or unreadable.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

std::string UserName(uid_t uid) {
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

struct GroupInfo {
  std::string name;
  std::vector<std::string> members;
};

GroupInfo GroupOf(gid_t gid) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  GroupInfo info{std::to_string(gid), {}};
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    info.name = found->gr_name;
    for (char** member = found->gr_mem; member != nullptr && *member != nullptr; ++member) {
      info.members.emplace_back(*member);
    }
  }
  return info;
}

bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

bool IsPlaceholderTty(const fs::path& sysTty) {
  // Built-in ttyS ports exist for every possible UART; only those with hardware have a type.
  return sysTty.filename().string().starts_with("ttyS") && FirstLine(sysTty / "type") == "0";
}

// Every tty the kernel backs with a device, without the placeholder ttyS ports. Sorted.
std::vector<fs::path> KernelSerialTtys() {
  std::vector<fs::path> ttys;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
    if (!fs::exists(entry.path() / "device", error) || IsPlaceholderTty(entry.path())) continue;
    ttys.push_back(entry.path());
  }
  std::sort(ttys.begin(), ttys.end());
  return ttys;
}

struct Holder {
  pid_t pid;
  std::string name;
};

std::optional<pid_t> PidOf(const char* name) {
  if (*name < '1' || *name > '9') return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(name, &end, 10);
  if (*end != '\0' || value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

// The processes other than this one with the device open. Processes and descriptors come and
// go while the search runs, and other users' are not readable: those are passed over.
std::vector<Holder> HoldersOf(dev_t device) {
  std::vector<Holder> holders;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return holders;
  while (const dirent* process = ::readdir(proc)) {
    const auto pid = PidOf(process->d_name);
    if (!pid || *pid == ::getpid()) continue;
    const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
    DIR* fds = ::opendir(fdFolder.c_str());
    if (fds == nullptr) continue;
    bool holds = false;
    while (const dirent* fd = ::readdir(fds)) {
      if (!PidOf(fd->d_name) && std::strcmp(fd->d_name, "0") != 0) continue;
      struct stat target{};
      const std::string link = fdFolder + "/" + fd->d_name;
      if (::stat(link.c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == device) {
        holds = true;
        break;
      }
    }
    ::closedir(fds);
    if (holds) holders.push_back({*pid, FirstLine(std::string("/proc/") + process->d_name + "/comm")});
  }
  ::closedir(proc);
  std::sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.pid < b.pid; });
  return holders;
}

bool IsModemManager(const std::string& name) { return name == "ModemManager" || name == "modem-manager"; }

SerialPortDetails SysfsDetails(const fs::path& sysTty) {
  SerialPortDetails details;
  std::error_code error;
  const fs::path device = sysTty / "device";
  const fs::path driver = fs::read_symlink(device / "driver", error);
  if (!error) details.driver = driver.filename().string();
  // The USB device is the nearest folder above the interface with vendor and product IDs.
  fs::path at = fs::canonical(device, error);
  for (; !error && at.has_relative_path() && at != "/sys/devices"; at = at.parent_path()) {
    if (!fs::exists(at / "idVendor", error)) continue;
    details.usbVendorId = FirstLine(at / "idVendor");
    details.usbProductId = FirstLine(at / "idProduct");
    details.manufacturer = FirstLine(at / "manufacturer");
    details.product = FirstLine(at / "product");
    details.serialNumber = FirstLine(at / "serial");
    break;
  }
  return details;
}

std::string PresentPortsText() {
  std::string text;
  for (const auto& tty : KernelSerialTtys()) {
    text += (text.empty() ? "" : ", ") + ("/dev/" + tty.filename().string());
  }
  return text.empty() ? "No serial ports are present." : "Serial ports present: " + text + ".";
}

std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "not a device";
}

std::string ModeText(mode_t mode) {
  std::array<char, 8> text{};
  std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
  return text.data();
}

std::string PermissionText(const std::string& path, const struct stat& node) {
  const std::string user = UserName(::geteuid());
  const GroupInfo group = GroupOf(node.st_gid);
  const bool groupMayOpen = (node.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (groupMayOpen && !ProcessHasGroup(node.st_gid)) {
    if (std::find(group.members.begin(), group.members.end(), user) != group.members.end()) {
      return "Permission denied: user " + user + " was added to group " + group.name +
             ", which only takes effect at a new login: log out and in again.";
    }
    return "Permission denied: " + Shown(path) + " belongs to group " + group.name + ", and user " + user +
           " is not in it. Add the user with \"sudo usermod -aG " + group.name + " " + user +
           "\", then log out and in again: the new group takes effect at the next login.";
  }
  return "Permission denied: the file mode of " + Shown(path) + " (" + ModeText(node.st_mode) + ", owner " +
         UserName(node.st_uid) + ", group " + group.name + ") does not let user " + user + " open it.";
}

std::string BusyText(const std::string& path, const struct stat& node) {
  const std::vector<Holder> holders = HoldersOf(node.st_rdev);
  for (const auto& holder : holders) {
    if (!IsModemManager(holder.name)) continue;
    std::string rule = "ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
    const fs::path sysTty =
        "/sys/dev/char/" + std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
    const SerialPortDetails usb = SysfsDetails(sysTty);
    if (!usb.usbVendorId.empty()) {
      rule = "ATTRS{idVendor}==\"" + usb.usbVendorId + "\", ATTRS{idProduct}==\"" + usb.usbProductId +
             "\", " + rule;
    }
    return "Busy: " + holder.name + " (PID " + std::to_string(holder.pid) + ") is probing " + Shown(path) +
           " for a modem. Try again in a few seconds; to keep it away, exclude the device with a udev "
           "rule: " + rule + ".";
  }
  if (holders.empty()) return "Busy: another program holds " + Shown(path) + " open.";
  std::string names;
  for (const auto& holder : holders) {
    names += (names.empty() ? "" : ", ") + holder.name + " (PID " + std::to_string(holder.pid) + ")";
  }
  return "Busy: " + Shown(path) + " is held by " + names + ".";
}

}  // namespace

std::string DiagnoseSerialOpenFailure(const std::string& devicePath) {
  struct stat node{};
  if (devicePath.empty() || ::stat(devicePath.c_str(), &node) != 0) {
    if (!devicePath.empty() && errno == EACCES) {
      return "Permission denied: a folder on the way to " + Shown(devicePath) + " can not be entered.";
    }
    return "No such device: " + Shown(devicePath) + ". " + PresentPortsText();
  }
  // Nothing but a character device is opened: a FIFO would block, a file is no line.
  if (!S_ISCHR(node.st_mode)) return "Not a serial device: " + Shown(devicePath) + " is " + KindOf(node.st_mode) + ".";

  const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == EACCES || error == EPERM) return PermissionText(devicePath, node);
    if (error == EBUSY) return BusyText(devicePath, node);
    if (error == ENXIO || error == ENODEV) {
      return "No such device: nothing is behind " + Shown(devicePath) + " (unplugged?). " + PresentPortsText();
    }
    return "The device " + Shown(devicePath) + " refused to open: " + std::strerror(error) + ".";
  }
  std::string cause;
  if (!::isatty(fd)) {
    cause = "Not a serial device: " + Shown(devicePath) + " is a character device but not a terminal.";
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    cause = BusyText(devicePath, node);
  } else {
    const fs::path sysTty =
        "/sys/dev/char/" + std::to_string(major(node.st_rdev)) + ":" + std::to_string(minor(node.st_rdev));
    std::error_code error;
    if (IsPlaceholderTty(fs::canonical(sysTty, error))) {
      cause = "Not a serial device: no serial hardware is behind " + Shown(devicePath) + ".";
    }
  }
  ::close(fd);
  return cause;
}

std::vector<SerialPortDetails> DescribeSerialPorts() {
  std::vector<SerialPortDetails> ports;
  for (const auto& tty : KernelSerialTtys()) {
    SerialPortDetails details = SysfsDetails(tty);
    details.path = "/dev/" + tty.filename().string();
    details.problem = DiagnoseSerialOpenFailure(details.path);
    details.canOpen = details.problem.empty();
    ports.push_back(std::move(details));
  }
  return ports;
}

}  // namespace tw
