// Starts simulated readers on a real pseudo-terminal and opens them through the library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "sim/PtySimulator.h"

namespace tw::testing {

inline sim::ReaderSpec Spec(std::string version, bool binary = false, int baud = 9600,
                            std::uint8_t station = 1, bool statusPrefix = false) {
  sim::ReaderSpec spec;
  spec.version = std::move(version);
  spec.binary = binary;
  spec.baudRate = baud;
  spec.stationId = station;
  spec.statusPrefix = statusPrefix;
  return spec;
}

class SimReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ReleaseReader(reader_);
    ClosePort(port_);
    simulator_.reset();
    SetTimeout(nullptr, kDefaultTimeoutMs);
  }

  // Starts the simulator with these readers on one line; with `paced`, answers take the byte
  // time of the line rate as on a real line.
  void startBus(std::vector<sim::ReaderSpec> readers, bool paced = false) {
    sim::BusOptions options;
    options.readers = std::move(readers);
    options.paceAtLineRate = paced;
    simulator_ = std::make_unique<sim::PtySimulator>(options);
    ASSERT_TRUE(simulator_->start());
  }
  const std::string& path() const { return simulator_->slavePath(); }

  // Manual open at the reader's own settings, then identify at `station`.
  void openManual(int baud, bool binary, std::uint8_t station = kBroadcastStation) {
    port_ = OpenReaderPort(path(), 0, PortSettings{baud, static_cast<std::uint8_t>(binary)});
    ASSERT_NE(port_, nullptr);
    reader_ = IdentifyReader(port_, station, 0);
    ASSERT_NE(reader_, nullptr);
    ResyncReader(reader_);
  }

  std::string sendAscii(std::string_view name, std::string_view data = "") {
    DataBuffer answer{};
    return std::string(TextOf(Transceive(reader_, name, TextData(data), answer)));
  }

  std::unique_ptr<sim::PtySimulator> simulator_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
};

}  // namespace tw::testing
