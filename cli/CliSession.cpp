#include "CliSession.h"

#include <ostream>

#include "sim/PtySimulator.h"

namespace tw::cli {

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

  if (options.baudRate) {
    PortSettings settings;
    settings.baudRate = *options.baudRate;
    settings.binaryProtocol = *options.binaryProtocol ? 1 : 0;
    port_ = OpenReaderPort(devicePath_, 0, settings);
  } else {
    port_ = OpenReaderPort(devicePath_, options.fast ? kScanUserPortProbe : kScanStationQuery, {});
  }
  if (!port_) {
    err << "Can not open communication device!\n";
    return kExitCannotOpen;
  }

  std::uint8_t station = kBroadcastStation;
  if (options.station) {
    // The scan's broadcast probe may have left other readers' answers on the line.
    FlushPort(port_);
    station = *options.station;
  } else {
    station = ChooseStation(port_, err);
  }
  reader_ = IdentifyReader(port_, station, 0);
  if (!reader_) {
    err << "Can not initialize reader!\n";
    ClosePort(port_);
    port_ = nullptr;
    return kExitCannotInitialise;
  }
  ResyncReader(reader_);
  if (options.trace) SetDebugTrace(reader_, 1);
  return kExitOk;
}

void CliSession::close() {
  ReleaseReader(reader_);
  reader_ = nullptr;
  ClosePort(port_);
  port_ = nullptr;
  simulator_.reset();
}

}  // namespace tw::cli
