// An open serial reader for one CLI run: a real device or the built-in simulator on a
// pseudo-terminal, opened, addressed and identified the way the desktop program does it.
#pragma once

#include <iosfwd>
#include <memory>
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
  void close();

  ReaderPort* port() const { return port_; }
  Reader* reader() const { return reader_; }
  const std::string& devicePath() const { return devicePath_; }

 private:
  std::unique_ptr<sim::PtySimulator> simulator_;
  std::string devicePath_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
};

// Chooses the station ID as the desktop program does: ASCII framing uses broadcast; binary
// framing scans and takes the only answer, or the first of several (with a note on `err`).
std::uint8_t ChooseStation(ReaderPort* port, std::ostream& err);

}  // namespace tw::cli
