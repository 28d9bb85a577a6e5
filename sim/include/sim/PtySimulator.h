#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/BusOptions.h"
#include "sim/Fault.h"
#include "sim/ReaderModel.h"

namespace tw::sim {

class PtyServer;

// Serves a bus of simulated readers on a pseudo-terminal, from a thread of its own, so that
// the real serial code of the program can talk to them. The client opens slavePath() like a
// serial port; its line settings (the baud rate) are read from the terminal, and a reader only
// hears and answers at its own rate.
//
// start() and stop() belong to the thread that owns the simulator; the test hooks, reader()
// and the model it hands out may be used from any thread while the simulator runs (each model
// call is atomic).
class PtySimulator {
 public:
  explicit PtySimulator(BusOptions options);
  ~PtySimulator();  // stops
  PtySimulator(const PtySimulator&) = delete;
  PtySimulator& operator=(const PtySimulator&) = delete;

  // Opens the pseudo-terminal (raw mode, at the first reader's rate, held open so that its
  // settings persist), creates the link if asked and starts serving. False if any step fails;
  // nothing is left open then.
  bool start();
  bool running() const;
  const std::string& slavePath() const;  // empty before start()
  // Stops serving and closes the pseudo-terminal: the client sees a hang-up. Idempotent.
  void stop();

  std::size_t readerCount() const;
  ReaderModel& reader(std::size_t index);  // index < readerCount()

  // ---- test hooks ---------------------------------------------------------------------
  void injectBytes(std::vector<std::uint8_t> bytes);  // sent to the client at once
  void setAnswerFault(Fault fault, unsigned count = 1);  // spoils the next `count` answers
  void setSilent(bool silent);  // the readers vanish: nothing is heard or answered

 private:
  std::unique_ptr<PtyServer> server_;
};

}  // namespace tw::sim
