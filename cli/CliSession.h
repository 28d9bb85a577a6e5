// An open serial reader for one CLI run: a real device or the built-in simulator on a
// pseudo-terminal, opened, addressed and identified the way the desktop program does it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "CliOptions.h"
#include "readerlib/ReaderApi.h"

namespace tw::sim {
class PtySimulator;
}

namespace tw::cli {

class CliSession {
 public:
  CliSession();
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Opens and identifies; on failure reports on `err` and returns the exit code (else kExitOk).
  int open(const CliOptions& options, std::ostream& err);
  // Releases the reader and the line without resetting the reader; ends the simulator.
  void close();

  // Reset and reconnect, as after Apply Settings and for a typed "x": resets the reader, waits
  // for it to restart, closes the line and opens it again with an automatic scan (the reader
  // may now run another rate or framing). The station is `station` when given, else the one
  // chosen at the first open (--station), else found by a station scan. On failure the
  // session is closed and the exit code returned.
  int resetAndReconnect(std::optional<std::uint8_t> station, std::ostream& err);

  ReaderPort* port() const { return port_; }
  Reader* reader() const { return reader_; }
  const std::string& devicePath() const { return devicePath_; }
  bool isOpen() const { return reader_ != nullptr; }
  // The --station the session was opened with.
  std::optional<std::uint8_t> requestedStation() const { return options_.station; }

 private:
  int connect(bool manual, std::optional<std::uint8_t> station, std::ostream& err);
  void closeReader(bool reset);

  CliOptions options_;
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::string devicePath_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
};

// Chooses the station ID as the desktop program does: ASCII framing uses broadcast; binary
// framing scans and takes the only answer, or the first of several (with a note on `err`).
std::uint8_t ChooseStation(ReaderPort* port, std::ostream& err);

}  // namespace tw::cli
