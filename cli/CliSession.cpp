#include "CliSession.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "session/FamilyCode.h"
#include "sim/PtySimulator.h"

namespace tw::cli {

namespace {
// A reader needs this long after a reset before it listens again.
constexpr std::chrono::milliseconds kResetWait{350};
}  // namespace

CliSession::CliSession() = default;
CliSession::~CliSession() { close(); }

std::uint8_t ChooseStation(ReaderPort* port, std::ostream& err) {
  if (!IsBinaryProtocol(port)) return kBroadcastStation;
  const auto ids = ScanStationIds(port);
  if (ids.empty()) return kBroadcastStation;
  if (ids.size() > 1) {
    err << "Several readers answered on this line (station IDs";
    for (const auto id : ids) err << ' ' << static_cast<int>(id);
    err << "); using " << static_cast<int>(ids.front()) << ". Choose one with --station.\n";
  }
  return ids.front();
}

int CliSession::open(const CliOptions& options, std::ostream& err) {
  options_ = options;
  if (options.timeoutMs) SetTimeout(nullptr, *options.timeoutMs);

  if (options.simulateFamily) {
    sim::ReaderSpec spec;
    spec.version = *options.simulateFamily;
    if (options.baudRate) spec.baudRate = *options.baudRate;
    if (options.binaryProtocol) spec.binary = *options.binaryProtocol;
    sim::BusOptions bus;
    bus.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    if (!simulator_->start()) {
      err << "Can not start the reader simulator.\n";
      return kExitCannotOpen;
    }
    devicePath_ = simulator_->slavePath();
  } else if (options.port) {
    devicePath_ = *options.port;
  } else {
    err << "Name a device with --port PATH, or use --simulate.\n";
    return kExitUsage;
  }
  return connect(options.baudRate.has_value(), options.station, err);
}

int CliSession::connect(bool manual, std::optional<std::uint8_t> station, std::ostream& err) {
  if (manual) {
    PortSettings settings;
    settings.baudRate = *options_.baudRate;
    settings.binaryProtocol = *options_.binaryProtocol ? 1 : 0;
    port_ = OpenReaderPort(devicePath_, 0, settings);
  } else {
    port_ = OpenReaderPort(devicePath_, options_.fast ? kScanUserPortProbe : kScanStationQuery, {});
  }
  if (!port_) {
    err << "Can not open communication device!\n";
    return kExitCannotOpen;
  }

  std::uint8_t chosen = kBroadcastStation;
  if (station) {
    // The scan's broadcast probe may have left other readers' answers on the line.
    FlushPort(port_);
    chosen = *station;
  } else {
    chosen = ChooseStation(port_, err);
  }
  reader_ = IdentifyReader(port_, chosen, 0);
  if (!reader_) {
    err << "Can not initialize reader!\n";
    ClosePort(port_);
    port_ = nullptr;
    return kExitCannotInitialise;
  }
  ResyncReader(reader_);
  // The trace feeds the session's log; it reaches stderr only with --trace.
  SetDebugTrace(reader_, 1);
  return kExitOk;
}

int CliSession::resetAndReconnect(std::optional<std::uint8_t> station, std::ostream& err) {
  closeReader(true);
  if (devicePath_.empty()) {
    err << "Can not open communication device!\n";
    return kExitCannotOpen;
  }
  return connect(false, station ? station : options_.station, err);
}

void CliSession::closeReader(bool reset) {
  if (reset && reader_) {
    // A firmware the program does not know may not spell "reset"; "x" is its raw code.
    if (FamilyCodeFromVersion(GetFirmwareVersion(reader_)) != kFamilyUnknown) {
      ResetReader(reader_);
    } else {
      SendCommand(reader_, "x", TextData(""));
    }
    std::this_thread::sleep_for(kResetWait);
  }
  ReleaseReader(reader_);
  reader_ = nullptr;
  ClosePort(port_);
  port_ = nullptr;
}

void CliSession::close() {
  closeReader(false);
  simulator_.reset();
}

}  // namespace tw::cli
