// tagwright-cli and tagwright-sim as separate processes, run the way a user runs them.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace tw::test {

struct CliRun {
  int exitCode = -1;  // -1: ended by a signal
  std::string out;
  std::string err;
};

// A folder of its own under the test temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadWholeFile(const std::filesystem::path& path);
void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);

// Runs tagwright-cli with `arguments` (shell words, quoted as in a shell) in `workingFolder`.
CliRun RunCli(const std::string& arguments, const std::filesystem::path& workingFolder);

// tagwright-cli started in the background; its output goes to files in the folder.
class BackgroundCli {
 public:
  BackgroundCli(const std::string& arguments, const std::filesystem::path& workingFolder);
  ~BackgroundCli();  // kills it if still running
  BackgroundCli(const BackgroundCli&) = delete;
  BackgroundCli& operator=(const BackgroundCli&) = delete;

  std::string Out() const;
  std::string Err() const;
  void Signal(int signal) const;
  // Waits for the end (at most the time given); nothing when it did not end.
  CliRun Wait(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

// tagwright-sim serving readers on a pseudo-terminal until the object goes away.
class SimulatorProcess {
 public:
  // `arguments` are tagwright-sim's options, e.g. "--family 'Zwyn 2.3' --protocol ascii".
  SimulatorProcess(const std::string& arguments, const std::filesystem::path& folder);
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  // The pseudo-terminal's path; empty when the simulator did not start.
  const std::string& Port() const { return port_; }
  // Ends it at once, as a crash or a pulled cable would.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::string port_;
};

}  // namespace tw::test
