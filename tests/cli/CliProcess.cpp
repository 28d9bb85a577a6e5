/*
 * Runs tagwright-cli and tagwright-sim as child shells, the way a user would, with each command
 * line passed to /bin/sh and its stdout and stderr sent to files in a given folder, which are read
 * back afterwards. RunCli blocks in std::system. BackgroundCli and SimulatorProcess fork through
 * StartShell and keep the child's pid for Wait, Signal, Kill and their destructors, and set it to
 * -1 once the child has been reaped. SimulatorProcess takes the pseudo-terminal path from the
 * first line the simulator prints. ScratchFolder gives each test a private folder that is deleted
 * with the object.
 */
#include "tests/cli/CliProcess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace tw::test {
namespace {

// The child replaces itself with "sh -c command" and exits with 127 if exec fails. The parent gets
// the child's pid, or -1 when fork fails, which is why callers test pid_ > 0.
pid_t StartShell(const std::string& command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// A child ended by a signal gives -1, the same value as CliRun's default.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The path must not contain a single quote, because it is not escaped.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = ::testing::TempDir() + "tagwright-cli-XXXXXX";
  // mkdtemp fills in the XXXXXX in place, so the buffer must be writable. On failure path_ stays
  // empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

CliRun RunCli(const std::string& arguments, const std::filesystem::path& workingFolder) {
  // Both files are overwritten by every run. The cd lets relative file names in `arguments`
  // resolve inside workingFolder.
  const std::filesystem::path out = workingFolder / ".cli-out";
  const std::filesystem::path err = workingFolder / ".cli-err";
  const std::string command = "cd " + Quoted(workingFolder) + " && " + TAGWRIGHT_CLI + " " +
                              arguments + " >" + Quoted(out) + " 2>" + Quoted(err);
  // std::system returns the shell's wait status, and the shell exits with the CLI's code, or with
  // its own nonzero code if the cd fails.
  const int status = std::system(command.c_str());
  return {ExitCodeOf(status), ReadWholeFile(out), ReadWholeFile(err)};
}

BackgroundCli::BackgroundCli(const std::string& arguments, const std::filesystem::path& workingFolder)
    : out_(workingFolder / ".background-out"), err_(workingFolder / ".background-err") {
  // What an earlier run in the folder printed must not be read as this one's.
  std::error_code ignored;
  std::filesystem::remove(out_, ignored);
  std::filesystem::remove(err_, ignored);
  // With "exec" the CLI replaces the shell, so pid_ is the CLI itself and Signal reaches it rather
  // than the shell.
  pid_ = StartShell("cd " + Quoted(workingFolder) + " && exec " + TAGWRIGHT_CLI + " " + arguments +
                    " >" + Quoted(out_) + " 2>" + Quoted(err_));
}

BackgroundCli::~BackgroundCli() {
  // pid_ <= 0 covers both a failed fork and a child already reaped by Wait.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::string BackgroundCli::Out() const { return ReadWholeFile(out_); }
std::string BackgroundCli::Err() const { return ReadWholeFile(err_); }

void BackgroundCli::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

CliRun BackgroundCli::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The child is polled every 10 ms, so a 20 s limit allows about 2000 polls.
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Once the child is reaped the pid may be reused, so it is cleared to keep the destructor
      // from killing another process.
      pid_ = -1;
      return {ExitCodeOf(status), ReadWholeFile(out_), ReadWholeFile(err_)};
    }
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // -2 means still running, which is kept apart from -1 (ended by a signal). The destructor kills
  // the child later.
  return {-2, ReadWholeFile(out_), ReadWholeFile(err_)};
}

SimulatorProcess::SimulatorProcess(const std::string& arguments, const std::filesystem::path& folder) {
  const std::filesystem::path firstLine = folder / ".sim-out";
  // A simulator started earlier in the folder must not lend its port.
  std::error_code ignored;
  std::filesystem::remove(firstLine, ignored);
  // There is no cd, so relative paths in `arguments` resolve against the test's own working
  // folder.
  pid_ = StartShell("exec " + std::string(TAGWRIGHT_SIM) + " " + arguments + " >" + Quoted(firstLine));
  // At most 500 rounds of 10 ms, about 5 s. A failed fork skips the loop, and no complete line
  // leaves port_ empty.
  for (int i = 0; i < 500 && port_.empty() && pid_ > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string text = ReadWholeFile(firstLine);
    // A partial line is ignored until its newline has been written.
    if (text.find('\n') != std::string::npos) port_ = text.substr(0, text.find('\n'));
  }
}

// SIGTERM lets the simulator end normally; Kill uses SIGKILL instead.
SimulatorProcess::~SimulatorProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

void SimulatorProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  // Cleared so the destructor does not signal the process again.
  pid_ = -1;
}

}  // namespace tw::test
