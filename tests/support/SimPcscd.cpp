/*
 * Starts, watches and stops a pcscd child that serves the simulated readers, and runs the pcsc-sim
 * script that writes their configuration and state files. RunProgram and SimPcscd::Start launch
 * children the same way: argument and environment vectors are built before fork, and after fork
 * the child only redirects its descriptors and execs. The constructor makes a temporary folder and
 * runs "conf" in it; Start then runs pcscd on that folder's reader.conf and polls until both
 * reader names are listed. Stop and the destructor end the child, and the destructor also removes
 * the folder. SetCard changes a card through the script and then waits on PC/SC status through
 * WaitForCard.
 */
#include "tests/support/SimPcscd.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winscard.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "readerlib/Pcsc.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every value other than Kro maps to "neutral"; the key is used both as a script argument and in
// state-file names.
std::string KeyOf(SimReader reader) { return reader == SimReader::Kro ? "kro" : "neutral"; }

// A missing or unreadable file yields an empty string rather than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program's argument or environment vector, built before fork.
class StringVector {
 public:
  // The pointers point into this object's own copy of the strings, which is never resized
  // afterwards, so they stay valid; the trailing null ends the list as execvpe expects.
  explicit StringVector(const std::vector<std::string>& strings) : strings_(strings) {
    for (std::string& s : strings_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char* const* data() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// Additions come first, and an inherited entry is dropped when an addition has the same name (the
// text before '='). For example, additions {"PCSCD=/x"} over an environment holding
// "PCSCD=/usr/sbin/pcscd" and "HOME=/root" give {"PCSCD=/x", "HOME=/root"}.
std::vector<std::string> WithEnvironment(const std::vector<std::string>& additions) {
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> entries = additions;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name = nameOf(*entry);
    const bool replaced = std::any_of(additions.begin(), additions.end(),
                                      [&](const std::string& a) { return nameOf(a) == name; });
    if (!replaced) entries.emplace_back(*entry);
  }
  return entries;
}

// Runs in the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(StringVector& argv, StringVector& envp, int inputFd, int outputFd,
                            pid_t parent) {
  // The getppid check covers a parent that died before prctl took effect, since then no death
  // signal would ever come. The pipe and file descriptors are close-on-exec, so only the dup2
  // copies on 0, 1 and 2 survive exec; exit code 127 marks a failed exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  dup2(inputFd, STDIN_FILENO);
  dup2(outputFd, STDOUT_FILENO);
  dup2(outputFd, STDERR_FILENO);
  execvpe(argv.data()[0], argv.data(), envp.data());
  _exit(127);
}

// A sanitizer build of the driver needs its runtimes preloaded into pcscd; the build writes
// them next to the driver.
std::vector<std::string> PcscdEnvironment() {
  // The first line of the file is the preload list; a missing file or an empty first line adds
  // nothing to the environment.
  const std::string preloadFile =
      std::filesystem::path(TW_PCSC_DRIVER).parent_path() / "pcscd-preload";
  std::string preload;
  std::ifstream file(preloadFile);
  if (!file || !std::getline(file, preload) || preload.empty()) return {};
  return {"LD_PRELOAD=" + preload, "ASAN_OPTIONS=detect_leaks=0"};
}

}  // namespace

std::string ReaderNameOf(SimReader reader) {
  return std::string(reader == SimReader::Kro ? kKroReaderName : kNeutralReaderName);
}

// The mount point is made on the host first, the mount namespace is unshared, every mount is made
// private recursively so the tmpfs does not propagate back to the host, and only then is the tmpfs
// mounted. A failure at any step returns false, possibly after earlier steps have already taken
// effect.
bool IsolatePcscdSocket() {
  if (geteuid() != 0) return false;
  if (mkdir("/run/pcscd", 0755) != 0 && errno != EEXIST) return false;
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return mount("tmpfs", "/run/pcscd", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
}

// exitCode stays -1 when a pipe or fork fails, on a timeout, or when the child ends by a signal.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, std::string_view input,
                         std::chrono::milliseconds limit) {
  ProgramResult result;
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return result;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return result;
  }
  StringVector argv(arguments);
  StringVector envp(WithEnvironment(environment));
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) ExecChild(argv, envp, in[0], out[1], parent);
  // The parent closes the child's ends; without closing out[1] here, read would never see end of
  // file after the child exits.
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return result;
  }
  // The inputs here are a line or two: far below the pipe's capacity, so this cannot block.
  for (std::size_t done = 0; done < input.size();) {
    const ssize_t n = write(in[1], input.data() + done, input.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Closing the write end gives the child end of file on its standard input.
  close(in[1]);

  const auto deadline = Clock::now() + limit;
  bool timedOut = false;
  // The loop reads until end of file or a read error. A poll that times out or is interrupted
  // loops back to recompute the time left, so only the deadline check sets timedOut.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) {
      timedOut = true;
      break;
    }
    pollfd fd{out[0], POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  // The child is killed only after a timeout, but it is reaped in every case so that no zombie is
  // left behind.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// mkdtemp fills in the X's in place. If it fails, folder_ stays empty and error_ is set, and Start
// then refuses to run.
SimPcscd::SimPcscd() {
  char pattern[] = "/tmp/tw-pcsc-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error_ = "cannot make a temporary folder";
    return;
  }
  folder_ = pattern;
  const ProgramResult conf = Script({"conf"});
  if (conf.exitCode != 0) error_ = "pcsc-sim conf failed: " + conf.output;
}

SimPcscd::~SimPcscd() {
  Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

std::vector<std::string> SimPcscd::Environment() const {
  return {"TAGWRIGHT_PCSC_SIM_DIR=" + folder_, std::string("TAGWRIGHT_PCSC_DRIVER=") + TW_PCSC_DRIVER,
          std::string("PCSCD=") + TW_PCSCD};
}

ProgramResult SimPcscd::Script(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {TW_PCSC_SIM_SCRIPT};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command, Environment());
}

// Each start truncates the log and reads standard input from /dev/null; the parent closes both
// descriptors once the child holds its own copies.
bool SimPcscd::Start() {
  if (!error_.empty()) return false;
  if (Running()) return true;
  const std::string log = folder_ + "/pcscd.log";
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (logFd < 0 || nullFd < 0) {
    error_ = "cannot open the pcscd log";
    if (logFd >= 0) close(logFd);
    if (nullFd >= 0) close(nullFd);
    return false;
  }
  StringVector argv({TW_PCSCD, "--foreground", "--debug", "--apdu", "-c", folder_ + "/reader.conf"});
  StringVector envp(WithEnvironment(PcscdEnvironment()));
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) ExecChild(argv, envp, nullFd, logFd, parent);
  close(logFd);
  close(nullFd);
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }

  // Polls every 20 ms for up to 10 s. If the child exits meanwhile, its log is put into the error
  // so the cause is visible.
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    if (!Running()) {
      error_ = "pcscd exited at start:\n" + ReadFile(log);
      return false;
    }
    const std::vector<std::string> readers = ListPcscReaders();
    const auto listed = [&](std::string_view name) {
      return std::find(readers.begin(), readers.end(), name) != readers.end();
    };
    // Both names are required, even when a test uses only one of the readers.
    if (listed(kKroReaderName) && listed(kNeutralReaderName)) return true;
    std::this_thread::sleep_for(20ms);
  }
  error_ = "pcscd did not list the simulated readers:\n" + ReadFile(log);
  Stop();
  return false;
}

// Waits up to 5 s in 10 ms steps, then sends SIGKILL and waits without a limit. A waitpid error
// also ends the loop, and pid_ is cleared in every case.
void SimPcscd::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + 5s;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid_ = -1;
}

// A non-blocking wait that finds the child gone also reaps it and clears pid_, so later calls
// return false without waiting again; a waitpid error counts as not running.
bool SimPcscd::Running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

bool SimPcscd::Set(SimReader reader, std::string_view keyValue) {
  return Script({"set", KeyOf(reader), std::string(keyValue)}).exitCode == 0;
}

// When pcscd is not running, only the script's exit code decides the result.
bool SimPcscd::SetCard(SimReader reader, bool present) {
  if (Script({present ? "insert" : "remove", KeyOf(reader)}).exitCode != 0) return false;
  return !Running() || WaitForCard(ReaderNameOf(reader), present);
}

// Trailing line ends are trimmed; a missing file gives an empty string.
std::string SimPcscd::LastRequest(SimReader reader) const {
  std::string text = ReadFile(folder_ + "/" + KeyOf(reader) + ".state.last");
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The first call starts from UNAWARE, so it returns the current state at once. Each later call
// feeds back the last event state without its CHANGED bit, so it blocks until the next change or
// the time left runs out. An error or the deadline ends the loop and returns false.
bool WaitForCard(std::string_view readerName, bool present, std::chrono::milliseconds limit) {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
    return false;
  const std::string name(readerName);
  SCARD_READERSTATE state{};
  state.szReader = name.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const auto deadline = Clock::now() + limit;
  bool reached = false;
  while (!reached) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) break;
    const LONG rv = SCardGetStatusChange(context, static_cast<DWORD>(left.count()), &state, 1);
    if (rv != SCARD_S_SUCCESS) break;
    // pcscd reports a card present only after it has read its ATR.
    reached = (state.dwEventState & (present ? SCARD_STATE_PRESENT : SCARD_STATE_EMPTY)) != 0;
    state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
  }
  SCardReleaseContext(context);
  return reached;
}

}  // namespace tw::test
