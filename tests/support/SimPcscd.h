// pcscd serving the two simulated PC/SC readers, for tests.
//
// Each SimPcscd owns a temporary folder with reader.conf and the readers' state files (written
// by scripts/pcsc-sim) and, once started, a pcscd child that dies with the test process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tw::test {

enum class SimReader { Kro, Neutral };

// The names pcscd gives the two readers.
inline constexpr std::string_view kKroReaderName = "Kro RFID to PC/SC 00 00";
inline constexpr std::string_view kNeutralReaderName = "Tagwright Sim Reader 01 00";

std::string ReaderNameOf(SimReader reader);

// Gives this process its own /run/pcscd (a tmpfs in a private mount namespace), so the tests'
// pcscd cannot meet another one on the machine. Needs root; false when it could not be done.
bool IsolatePcscdSocket();

struct ProgramResult {
  int exitCode = -1;  // -1: did not start, was killed, or ran past its time
  std::string output;  // standard output and standard error together
};

// Runs a program (looked up in PATH) with extra environment entries "NAME=value" and text on
// its standard input; killed after `limit`.
ProgramResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         std::string_view input = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(20));

class SimPcscd {
 public:
  SimPcscd();
  ~SimPcscd();
  SimPcscd(const SimPcscd&) = delete;
  SimPcscd& operator=(const SimPcscd&) = delete;

  // Starts pcscd and waits until it lists both readers. On failure the reason is in Error().
  bool Start();
  // SIGTERM, then waits for the exit.
  void Stop();
  bool Running();

  // Runs "pcsc-sim ARGS..." on this folder.
  ProgramResult Script(const std::vector<std::string>& arguments) const;
  // Changes one state-file key ("escape=wrong-type").
  bool Set(SimReader reader, std::string_view keyValue);
  // Puts the card in or pulls it out, then waits until pcscd reports the change.
  bool SetCard(SimReader reader, bool present);
  // The last request the driver received: "control 42000804 72703A03", "transmit 00A4...".
  std::string LastRequest(SimReader reader) const;

  const std::string& Folder() const { return folder_; }
  const std::string& Error() const { return error_; }
  // The script's environment entries for this folder.
  std::vector<std::string> Environment() const;

 private:
  std::string folder_;
  std::string error_;
  pid_t pid_ = -1;
};

// Waits until pcscd reports the card in `readerName` present (or absent).
bool WaitForCard(std::string_view readerName, bool present,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace tw::test
