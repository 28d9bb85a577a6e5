// The cause named after "Can not open communication device!", each made real on this machine:
// missing paths, files that are no serial line, a pseudo-terminal another process holds, a
// device node this user may not open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "readerlib/PortDiagnosis.h"
#include "readerlib/PortList.h"

namespace tw {
namespace {

// A pseudo-terminal whose line side nobody has open yet: a free serial port.
class FreePty {
 public:
  FreePty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) path_ = ::ptsname(master_);
  }
  ~FreePty() {
    if (master_ >= 0) ::close(master_);
  }
  FreePty(const FreePty&) = delete;
  FreePty& operator=(const FreePty&) = delete;
  const std::string& path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

// Runs `work` in a child process and hands back what it wrote.
std::string InChild(const std::function<std::string()>& work) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    const std::string text = work();
    const ssize_t ignored = ::write(pipeFds[1], text.data(), text.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char chunk[512];
  ssize_t n;
  while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  return text;
}

// The diagnosis as seen by an unprivileged user (nobody), when this test may become one.
std::string DiagnoseAsNobody(const std::string& path) {
  return InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return std::string("no drop");
    return DiagnoseSerialOpenFailure(path);
  });
}

// A process that holds the line open exclusively, as a reader program does, until destroyed.
class ExclusiveHolder {
 public:
  ExclusiveHolder(const std::string& path, const char* processName) {
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      ::prctl(PR_SET_NAME, processName);
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ::ioctl(fd, TIOCEXCL);
      const ssize_t ignored = ::write(ready[1], "1", 1);
      (void)ignored;
      char byte;
      while (::read(release[0], &byte, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char byte;
    const ssize_t ignored = ::read(ready[0], &byte, 1);
    (void)ignored;
    ::close(ready[0]);
  }
  ~ExclusiveHolder() {
    ::close(release_);
    ::waitpid(pid_, nullptr, 0);
  }
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
};

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "port_diagnosis_" + std::to_string(::getpid()) + "_" + name;
}

TEST(PortDiagnosis, NamesWhatIsNoSerialLine) {
  const std::string file = TempPath("file");
  const std::string folder = TempPath("folder");
  const std::string fifo = TempPath("fifo");
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ::mkdir(folder.c_str(), 0700);
  ::mkfifo(fifo.c_str(), 0600);
  struct Case {
    std::string path;
    std::string cause;
  };
  const Case cases[] = {
      {"/dev/tagwright-missing", "No such device: \"/dev/tagwright-missing\". "},
      {"lpt1", "No such device: \"lpt1\". "},
      {"", "No such device: \"\". "},
      {"/dev/null/ttyUSB0", "No such device: \"/dev/null/ttyUSB0\". "},
      // Control characters in a typed name are shown masked, never sent to the terminal.
      {"/dev/tty\x1b[2J\n", "No such device: \"/dev/tty?[2J?\". "},
      {file, "Not a serial device: \"" + file + "\" is a regular file."},
      {folder, "Not a serial device: \"" + folder + "\" is a directory."},
      // Not opened: opening a FIFO nobody writes to would wait.
      {fifo, "Not a serial device: \"" + fifo + "\" is a FIFO."},
      {"/dev/null", "Not a serial device: \"/dev/null\" is a character device but not a terminal."},
  };
  for (const auto& c : cases) {
    const std::string cause = DiagnoseSerialOpenFailure(c.path);
    EXPECT_EQ(cause.rfind(c.cause, 0), 0u) << c.path << "\n" << cause;
  }
  // A missing device lists the ports that do exist (or that there are none).
  const std::string missing = DiagnoseSerialOpenFailure("/dev/tagwright-missing");
  EXPECT_TRUE(missing.ends_with("No serial ports are present.") ||
              missing.find("Serial ports present: /dev/") != std::string::npos)
      << missing;
  ::unlink(file.c_str());
  ::rmdir(folder.c_str());
  ::unlink(fifo.c_str());
}

TEST(PortDiagnosis, AFreePortHasNoCause) {
  FreePty pty;
  ASSERT_FALSE(pty.path().empty());
  EXPECT_EQ(DiagnoseSerialOpenFailure(pty.path()), "");
}

TEST(PortDiagnosis, NamesTheProcessHoldingThePort) {
  FreePty pty;
  ASSERT_FALSE(pty.path().empty());
  {
    ExclusiveHolder holder(pty.path(), "tw-holder");
    ASSERT_GT(holder.pid(), 0);
    EXPECT_EQ(DiagnoseSerialOpenFailure(pty.path()),
              "Busy: \"" + pty.path() + "\" is held by tw-holder (PID " + std::to_string(holder.pid()) + ").");
  }
  {
    // A modem manager probing a new port lets go after a while; it is named as such.
    ExclusiveHolder prober(pty.path(), "ModemManager");
    ASSERT_GT(prober.pid(), 0);
    const std::string cause = DiagnoseSerialOpenFailure(pty.path());
    EXPECT_EQ(cause.rfind("Busy: ModemManager (PID " + std::to_string(prober.pid()) + ") is probing \"" +
                              pty.path() + "\" for a modem. Try again in a few seconds",
                          0),
              0u)
        << cause;
    EXPECT_TRUE(cause.ends_with("ENV{ID_MM_DEVICE_IGNORE}=\"1\".")) << cause;
  }
  ExclusiveHolder holder(pty.path(), "tw-holder");
  // Also for a user who can not look into the holder's descriptors: the port is still busy.
  if (::geteuid() == 0) {
    ::chmod(pty.path().c_str(), 0666);
    EXPECT_EQ(DiagnoseAsNobody(pty.path()), "Busy: another program holds \"" + pty.path() + "\" open.");
  }
}

TEST(PortDiagnosis, TellsWhyTheUserMayNotOpenThePort) {
  FreePty pty;
  ASSERT_FALSE(pty.path().empty());
  const std::string shown = "\"" + pty.path() + "\"";
  if (::geteuid() != 0) {
    // Without root the file mode is what denies access.
    ASSERT_EQ(::chmod(pty.path().c_str(), 0), 0);
    EXPECT_EQ(DiagnoseSerialOpenFailure(pty.path()).rfind("Permission denied: the file mode of " + shown + " (0000", 0),
              0u);
    return;
  }
  group* dialout = ::getgrnam("dialout");
  ASSERT_NE(dialout, nullptr);
  ASSERT_EQ(::chown(pty.path().c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(::chmod(pty.path().c_str(), 0660), 0);
  const std::string passwdName = ::getpwuid(65534) ? ::getpwuid(65534)->pw_name : "65534";
  EXPECT_EQ(DiagnoseAsNobody(pty.path()),
            "Permission denied: " + shown + " belongs to group dialout, and user " + passwdName +
                " is not in it. Add the user with \"sudo usermod -aG dialout " + passwdName +
                "\", then log out and in again: the new group takes effect at the next login.");
  // A mode that keeps the group out as well: joining the group would not help.
  ASSERT_EQ(::chmod(pty.path().c_str(), 0600), 0);
  EXPECT_EQ(DiagnoseAsNobody(pty.path()), "Permission denied: the file mode of " + shown +
                                              " (0600, owner root, group dialout) does not let user " + passwdName +
                                              " open it.");
}

// The detailed list says "can open" for exactly the ports the plain list offers, and names a
// cause for every other one.
TEST(PortDiagnosis, DetailedListAgreesWithThePortList) {
  std::vector<std::string> openable;
  for (const auto& port : DescribeSerialPorts()) {
    EXPECT_EQ(port.canOpen, port.problem.empty()) << port.path;
    EXPECT_TRUE(port.path.starts_with("/dev/")) << port.path;
    if (port.canOpen) openable.push_back(port.path);
  }
  EXPECT_EQ(openable, ListSerialPorts());
}

}  // namespace
}  // namespace tw
