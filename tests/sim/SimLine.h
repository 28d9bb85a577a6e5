/*
 * Starts a PtySimulator with the given bus options and, only when it started, opens a PtyClient on
 * its slave terminal at clientBaud. Tests check ready() before using client, which stays null if
 * the start failed. oneReader and readerSpec build options for a single reader from its version,
 * framing, station, baud rate and status prefix.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "sim/PtySimulator.h"
#include "tests/sim/PtyClient.h"

namespace tw::sim::test {

// A running simulator and a client on its terminal.
struct SimLine {
  explicit SimLine(BusOptions options, int clientBaud = 9600) : sim(std::move(options)) {
    started = sim.start();
    if (started) client = std::make_unique<PtyClient>(sim.slavePath(), clientBaud);
  }
  // Ready only when the simulator started and the client's terminal actually opened.
  bool ready() const { return started && client && client->isOpen(); }

  PtySimulator sim;
  bool started = false;
  std::unique_ptr<PtyClient> client;
};

inline BusOptions oneReader(ReaderSpec spec) {
  BusOptions options;
  options.readers = {std::move(spec)};
  return options;
}

inline ReaderSpec readerSpec(std::string version, bool binary = false, std::uint8_t station = 1,
                             int baud = 9600, bool statusPrefix = false) {
  ReaderSpec spec;
  spec.version = std::move(version);
  spec.binary = binary;
  spec.stationId = station;
  spec.baudRate = baud;
  spec.statusPrefix = statusPrefix;
  return spec;
}

inline std::vector<std::uint8_t> textBytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace tw::sim::test
