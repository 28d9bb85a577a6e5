#include "cli/CliSession.h"

#include <ostream>

#include "session/ConnectionMessages.h"
#include "session/ManualOpenChoice.h"
#include "sim/CardFile.h"
#include "sim/CardTypes.h"
#include "sim/PtySimulator.h"

namespace tw::cli {

int ConsoleObserver::TakeExitCode() {
  const int code = exitCode_;
  exitCode_ = kExitOk;
  return code;
}

void ConsoleObserver::ShowError(std::string_view text) {
  if (err_ != nullptr) *err_ << text << '\n';
  exitCode_ = text == kCannotInitializeReader ? kExitCannotInitialise : kExitCannotOpen;
}

std::uint8_t ConsoleObserver::ChooseStationId(std::span<const std::uint8_t> ids) {
  if (err_ != nullptr) {
    *err_ << "Several readers answered on this line (station IDs";
    for (const auto id : ids) *err_ << ' ' << static_cast<int>(id);
    *err_ << "); using " << static_cast<int>(ids.front()) << ". Choose one with --station.\n";
  }
  return ids.front();
}

CliSession::CliSession() : manager_(&observer_) {}

// The card of --card, or the one kept in --card-file (a missing file starts a fresh card of the
// --card type, classic1k by default); the file follows every change the session makes.
int CliSession::placeSimulatedCard(const CliOptions& options, std::ostream& err) {
  auto spec = sim::parseCardSpec(options.simulatedCard.value_or(options.cardFile ? "classic1k" : "none"));
  if (!options.cardFile) {
    if (spec.card) simulator_->reader(0).placeCard(*spec.card);
    return kExitOk;
  }
  auto opened = sim::openCardFile(*options.cardFile, spec.card);
  if (!opened.card) {
    err << opened.error << "\n";
    return kExitUsage;
  }
  simulator_->reader(0).placeCard(*opened.card, sim::cardFileWriter(*options.cardFile, err));
  return kExitOk;
}

CliSession::~CliSession() { close(); }

int CliSession::open(const CliOptions& options, std::ostream& err) {
  options_ = options;
  if (options.timeoutMs) manager_.SetTimeoutMs(*options.timeoutMs);

  std::string devicePath;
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
    devicePath = simulator_->slavePath();
    if (const int placed = placeSimulatedCard(options, err); placed != kExitOk) return placed;
  } else if (options.port) {
    devicePath = *options.port;
  } else {
    err << "Name a device with --port PATH, or use --simulate.\n";
    return kExitUsage;
  }
  manager_.SetDevice(devicePath, kDeviceSerial);
  manager_.SetStationId(options.station);

  observer_.SetErrorStream(&err);
  if (options.baudRate) {
    manager_.OpenManually(*options.baudRate,
                          *options.binaryProtocol ? ManualOpenChoice::kBinary : ManualOpenChoice::kAscii);
  } else if (options.fast) {
    manager_.OpenOrCloseFast();
  } else {
    manager_.OpenOrClose();
  }
  return opened(err);
}

int CliSession::openPcsc(std::string_view readerName, std::ostream& err) {
  std::string name(readerName);
  if (name.empty()) {
    const std::vector<std::string> readers = ListPcscReaders();
    if (!readers.empty()) name = readers.front();
  }
  manager_.SetDevice(name, DeviceTypeOf(name) == kDeviceSerial ? kDeviceOtherPcsc : DeviceTypeOf(name));
  observer_.SetErrorStream(&err);
  manager_.OpenOrClose();
  return opened(err);
}

int CliSession::opened(std::ostream& err) {
  observer_.SetErrorStream(nullptr);
  const int failure = observer_.TakeExitCode();
  if (!manager_.IsOpen()) {
    if (failure == kExitOk) err << kCannotOpenDevice << '\n';
    return failure == kExitOk ? kExitCannotOpen : failure;
  }
  if (manager_.DeviceType() == kDeviceSerial && !ReaderAnswered(manager_.SerialReader())) {
    // The window opens such a reader as Unknown for the user to try from the Terminal; an
    // Unknown reader made up from a line where nothing answered is no reader to work with here.
    err << kCannotInitializeReader << '\n';
    manager_.Release();
    return kExitCannotInitialise;
  }
  if (manager_.DeviceType() == kDeviceSerial) {
    // Commands other than the Terminal's wait for whole answers; the Terminal switches to
    // collecting itself. The trace feeds the session's log; it reaches stderr only with --trace.
    manager_.SetReceiveMode(kReceiveNormal);
    SetDebugTrace(manager_.SerialReader(), 1);
  }
  return kExitOk;
}

int CliSession::resetAndReconnect(std::optional<std::uint8_t> station, std::ostream& err) {
  if (station) manager_.SetStationId(station);
  observer_.SetErrorStream(&err);
  manager_.ResetAndReconnect();
  return opened(err);
}

void CliSession::close() {
  manager_.Release();
  simulator_.reset();
}

}  // namespace tw::cli
