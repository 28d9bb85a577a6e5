// The reader of one CLI run, opened through the same connection manager as the window: a real
// serial device, the built-in simulator on a pseudo-terminal, or a PC/SC reader. A console
// observer stands in for the window: it writes the manager's messages to stderr and answers
// the station choice as --station says (else the first reader, with a note).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "readerlib/ReaderApi.h"
#include "session/ConnectionManager.h"
#include "session/ConnectionObserver.h"

namespace tw::sim {
class PtySimulator;
}

namespace tw::cli {

// The window's side of the connection manager, on a console.
class ConsoleObserver final : public ConnectionObserver {
 public:
  // Where messages go until the next call; null: nowhere.
  void SetErrorStream(std::ostream* err) { err_ = err; }
  // The exit code of the last message shown (kExitOk when none was), and forgets it.
  int TakeExitCode();

  void ShowError(std::string_view text) override;
  // Several readers answered the station scan and no --station named one: the first is taken.
  std::uint8_t ChooseStationId(std::span<const std::uint8_t> ids) override;

 private:
  std::ostream* err_ = nullptr;
  int exitCode_ = kExitOk;
};

class CliSession {
 public:
  CliSession();
  ~CliSession();
  CliSession(const CliSession&) = delete;
  CliSession& operator=(const CliSession&) = delete;

  // Opens and identifies a serial reader; on failure reports on `err` and returns the exit
  // code (else kExitOk).
  int open(const CliOptions& options, std::ostream& err);
  // Connects to the PC/SC reader `readerName` (empty: the first one pcscd lists).
  int openPcsc(std::string_view readerName, std::ostream& err);
  // Releases the reader and the line without resetting the reader; ends the simulator.
  void close();

  // Reset and reconnect, as after Apply Settings and for a typed "x": resets the reader, waits
  // for it to restart, closes the line and opens it again with an automatic scan (the reader
  // may now run another rate or framing). The station is `station` when given, else the one
  // chosen at the first open (--station), else found by a station scan. On failure the
  // session is closed and the exit code returned.
  int resetAndReconnect(std::optional<std::uint8_t> station, std::ostream& err);

  ConnectionManager& connection() { return manager_; }
  ReaderPort* port() const { return manager_.SerialPort(); }
  Reader* reader() const { return manager_.SerialReader(); }
  bool isOpen() const { return manager_.IsOpen(); }
  // The --station the session was opened with.
  std::optional<std::uint8_t> requestedStation() const { return options_.station; }

 private:
  // After an open: how the CLI works the reader, or the exit code of a failed open.
  int opened(std::ostream& err);

  CliOptions options_;
  int placeSimulatedCard(const CliOptions& options, std::ostream& err);

  std::unique_ptr<sim::PtySimulator> simulator_;
  ConsoleObserver observer_;
  ConnectionManager manager_;
};

}  // namespace tw::cli
