// The flat, null-tolerant API over ReaderPort and Reader.
#include "readerlib/ReaderApi.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <memory>
#include <optional>

#include "readerlib/AsciiCase.h"
#include "readerlib/src/FrameBuilder.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/ReaderPortImpl.h"
#include "readerlib/src/SerialLine.h"
#include "readerlib/src/desfire/DesfireSession.h"

namespace tw {

namespace {

constexpr std::size_t kMaxVersionLength = 100;

struct ScanRate {
  int baudRate;
  std::uint32_t stationScanMs;  // time every reader on a bus needs to answer "g" at this rate
};
constexpr std::array<ScanRate, 7> kScanTable = {{
    {9600, 2050}, {115200, 140}, {460800, 40}, {57600, 370}, {19200, 1050}, {38400, 510}, {230400, 70},
}};

constexpr std::array<std::uint8_t, 6> kStationQueryFrame = {0x02, 0xFF, 0x01, 'g', 0x99, 0x03};
constexpr std::array<std::uint8_t, 7> kUserPortProbeFrame = {0x02, 0xFF, 0x02, 'p', 'r', 0xFF, 0x03};

// "/dev/..." paths are used as given; "comN" (any case) means /dev/ttyS(N-1).
struct PortAddress {
  std::string name;
  std::string devicePath;
};
std::optional<PortAddress> ResolvePortName(std::string_view name) {
  if (name.starts_with("/dev/") && name.size() > 5) return PortAddress{std::string(name), std::string(name)};
  const std::string lower = AsciiLowerText(name);
  if (!lower.starts_with("com")) return std::nullopt;
  int number = 0;
  const char* first = lower.data() + 3;
  const char* last = lower.data() + lower.size();
  const auto [end, error] = std::from_chars(first, last, number);
  if (error != std::errc() || end != last || first == last || number < 1) return std::nullopt;
  return PortAddress{lower, "/dev/ttyS" + std::to_string(number - 1)};
}

std::string TextOfCounted(const DataBuffer& answer) {
  const auto bytes = CountedOf(answer);
  std::string text(bytes.begin(), bytes.end());
  return text.substr(0, text.find('\0'));
}

enum class ScanStep { NotFound, Found, Cancelled };

// Reads one answer within `ms`, in slices so that the scan's progress is told (and a cancel
// heard) while it listens. The assembly state carries over from slice to slice.
constexpr std::uint32_t kListenSliceMs = 50;
bool ListenForAnswer(ReaderPort& port, DataBuffer& answer, std::uint32_t ms, const ReadOptions& options,
                     const std::function<bool()>& keepGoing) {
  IntervalTimer listening;
  listening.start(ms);
  do {
    if (!keepGoing()) return false;
    const double left = listening.remainingMs();
    const auto slice = static_cast<std::uint32_t>(std::clamp(left, 1.0, double(kListenSliceMs)));
    port.readAnswerFor(answer, slice, options);
  } while (answer[0] == 0 && port.isAlive() && !listening.expired());
  return true;
}

using StepCheck = std::function<bool()>;

// ASCII framing at the line's rate: drop what waits, wake the reader, ask "pr".
ScanStep FindAsciiReader(ReaderPort& port, const StepCheck& step) {
  DataBuffer answer{};
  port.binaryProtocol = 0;
  if (!step()) return ScanStep::Cancelled;
  if (!ListenForAnswer(port, answer, port.timeoutMs, {}, step)) return ScanStep::Cancelled;
  if (!step()) return ScanStep::Cancelled;
  port.wake(port.timeoutMs);

  static constexpr std::uint8_t kProbe[] = {'p', 'r'};
  if (!step()) return ScanStep::Cancelled;
  port.writeFrame(kProbe);
  // Old firmware ends its lines with LF CR; the family is not known yet, so accept both.
  if (!ListenForAnswer(port, answer, 100, {.swappedLineEnd = true}, step)) return ScanStep::Cancelled;
  const std::string_view text = TextOf(answer);
  if (!text.empty() && (text[0] == 'P' || text[0] == '?' ||
                        (text.size() >= 2 && text[0] == '0' && (text[1] == '0' || text[1] == '1')))) {
    // Firmware that does not know "pr" may take it as "p" and a partial "r" still waiting for
    // its data: clear that, and the answers it brings, before the version query.
    port.wake(port.timeoutMs);
    return ScanStep::Found;
  }
  return ScanStep::NotFound;
}

// Binary framing at the line's rate: the station query or the user-port probe to all stations.
ScanStep FindBinaryReader(ReaderPort& port, int flags, const ScanRate& rate, const StepCheck& step) {
  DataBuffer answer{};
  port.binaryProtocol = 1;
  port.statusPrefix = false;
  if (!step()) return ScanStep::Cancelled;
  if (flags & kScanStationQuery) {
    port.writeFrame(kStationQueryFrame);
    if (!ListenForAnswer(port, answer, rate.stationScanMs, {}, step)) return ScanStep::Cancelled;
    IntervalTimer retry;
    retry.start(140);
    while (answer[0] == 0 && port.isAlive() && !retry.expired()) {
      if (!step()) return ScanStep::Cancelled;
      port.readAnswerFor(answer, 10);
    }
  } else {
    port.writeFrame(kUserPortProbeFrame);
    if (!ListenForAnswer(port, answer, 100, {}, step)) return ScanStep::Cancelled;
  }

  // Two data bytes to a one-byte question: the reader puts a status byte in front.
  if (answer[0] == 2) {
    port.statusPrefix = true;
    port.lastStatus = answer[1];
    answer[0] = 1;
    answer[1] = answer[2];
  }
  if (answer[0] == 0) return ScanStep::NotFound;
  const std::uint8_t first = answer[1];
  const bool found = (flags & kScanStationQuery)
                         ? first != 0x00
                         : first == 0x00 || first == 0x01 || first == '?' || first == 'P';
  return found ? ScanStep::Found : ScanStep::NotFound;
}

// Both framings at one rate, ASCII first unless the reader was last seen in binary framing.
ScanStep FindReaderAtRate(ReaderPort& port, int flags, const ScanRate& rate, const ScanProgress& progress,
                          bool binaryFirst = false) {
  auto framing = [&](bool binary) {
    return StepCheck([&progress, &rate, binary] { return !progress || progress(rate.baudRate, binary); });
  };
  const StepCheck asciiStep = framing(false);
  const StepCheck binaryStep = framing(true);
  ScanStep found = binaryFirst ? FindBinaryReader(port, flags, rate, binaryStep) : FindAsciiReader(port, asciiStep);
  if (found != ScanStep::NotFound) return found;
  return binaryFirst ? FindAsciiReader(port, asciiStep) : FindBinaryReader(port, flags, rate, binaryStep);
}

}  // namespace

std::string GetLibraryVersion() { return "3.3.0"; }

int LookupCommand(std::string_view name) { return LookupCommandId(name); }

// ---- ports ---------------------------------------------------------------------------------

ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings) {
  return OpenReaderPort(name, scanFlags, settings, ScanProgress{});
}

ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings,
                           const ScanProgress& progress) {
  return OpenReaderPort(name, scanFlags, settings, progress, std::nullopt);
}

ReaderPort* OpenReaderPort(std::string_view name, int scanFlags, const PortSettings& settings,
                           const ScanProgress& progress, const std::optional<PortSettings>& lastSeen) {
  const auto address = ResolvePortName(name);
  if (!address) return nullptr;
  auto port = std::make_unique<ReaderPort>(address->name, address->devicePath,
                                           std::make_unique<SerialLine>());
  DataBuffer discard{};

  if (!(scanFlags & (kScanStationQuery | kScanUserPortProbe))) {
    port->binaryProtocol = settings.binaryProtocol == 1 ? 1 : 0;
    port->baudRate = settings.baudRate;
    port->statusPrefixKnown = port->binaryProtocol == 0;
    if (!port->openLine()) return nullptr;
    port->readAnswer(discard);
    port->wake(port->timeoutMs);
    return port.release();
  }

  const std::size_t rates = (scanFlags & kScanFirstFourRates) ? 4 : kScanTable.size();
  std::optional<std::size_t> tried;
  if (lastSeen) {
    for (std::size_t i = 0; i < rates; ++i) {
      if (kScanTable[i].baudRate == lastSeen->baudRate) tried = i;
    }
  }
  if (tried) {
    port->binaryProtocol = 0;
    port->baudRate = kScanTable[*tried].baudRate;
    if (!port->openLine()) return nullptr;
    const ScanStep step =
        FindReaderAtRate(*port, scanFlags, kScanTable[*tried], progress, lastSeen->binaryProtocol == 1);
    if (step == ScanStep::Found) return port.release();
    port->closeLine();
    if (step == ScanStep::Cancelled) return nullptr;
  }
  for (std::size_t i = 0; i < rates; ++i) {
    if (tried == i) continue;
    port->binaryProtocol = 0;
    port->baudRate = kScanTable[i].baudRate;
    if (!port->openLine()) return nullptr;  // the device itself is unusable: stop at once
    const ScanStep step = FindReaderAtRate(*port, scanFlags, kScanTable[i], progress);
    if (step == ScanStep::Found) return port.release();
    port->closeLine();
    if (step == ScanStep::Cancelled) return nullptr;
  }
  return nullptr;
}

void ClosePort(ReaderPort* port) {
  if (!port) return;
  port->closeLine();
  delete port;
  // The DESFire sessions belonged to the reader behind this line.
  desfire::ForgetAllSessions();
}

std::vector<std::uint8_t> ScanStationIds(ReaderPort* port) {
  std::vector<std::uint8_t> ids;
  if (!port) return ids;
  const std::uint32_t savedTimeout = port->timeoutMs;
  const std::uint8_t savedMode = port->receiveMode;
  port->receiveMode = kReceiveNormal;

  std::uint32_t listenMs = kScanTable[0].stationScanMs;
  for (const auto& rate : kScanTable) {
    if (rate.baudRate == port->baudRate) listenMs = rate.stationScanMs;
  }
  const bool binary = port->binaryProtocol != 0;
  static constexpr std::uint8_t kAsciiQuery[] = {'g'};

  port->flush(port->timeoutMs);
  if (binary) {
    port->writeFrame(kStationQueryFrame);
  } else {
    port->writeFrame(kAsciiQuery);
  }
  port->timeoutMs = 10;
  IntervalTimer listening;
  listening.start(listenMs);

  DataBuffer answer{};
  do {
    port->readAnswer(answer);
    if (binary) {
      // The station ID is one byte; a second one means a status byte comes first.
      if (!port->statusPrefixKnown && answer[0] > 0) port->learnStatusPrefix(answer, answer[0] == 2);
      if (answer[0] > 0 && answer[1] != 0x00) ids.push_back(answer[1]);
    } else {
      const std::string pending = port->assembler().pendingText();
      const std::string_view text = TextOf(answer);
      if ((!pending.empty() && pending[0] == '?') || (!text.empty() && text[0] == '?')) {
        ids.push_back(0x01);  // the reader does not know "g": a single reader at station 1
        break;
      }
      if (text.size() > 1) {
        const std::uint8_t id = HexPairValue(text);
        if (id != 0x00) ids.push_back(id);
        break;
      }
    }
  } while (port->isAlive() && !listening.expired());

  port->timeoutMs = savedTimeout;
  port->receiveMode = savedMode;
  port->resetAssembly();
  return ids;
}

std::uint8_t SetBinaryProtocol(ReaderPort* port, std::uint8_t binary) {
  if (!port) return 0;
  port->binaryProtocol = binary == 1 ? 1 : 0;
  return port->binaryProtocol;
}

std::uint8_t IsBinaryProtocol(const ReaderPort* port) { return port ? port->binaryProtocol : 0; }
std::int32_t GetBaudRate(const ReaderPort* port) { return port ? port->baudRate : 0; }
bool IsPortAlive(const ReaderPort* port) { return port && port->isAlive(); }
std::string GetPortName(const ReaderPort* port) { return port ? port->name() : std::string(); }

void FlushPort(ReaderPort* port) {
  if (!port) return;
  const std::uint8_t saved = port->receiveMode;
  port->receiveMode = kReceiveNormal;
  port->flush(port->timeoutMs);
  port->receiveMode = saved;
}

ReaderPort* SetReceiveMode(ReaderPort* port, std::uint8_t mode) {
  if (!port) return nullptr;
  port->resetAssembly();
  port->receiveMode = mode <= kReceiveCollect ? mode : kReceiveNormal;
  return port;
}

std::uint8_t GetReceiveMode(const ReaderPort* port) { return port ? port->receiveMode : 0; }

ReaderPort* SetTimeout(ReaderPort* port, std::uint32_t milliseconds) {
  if (!port) {
    LibraryDefaultTimeout() = milliseconds;
    return nullptr;
  }
  port->timeoutMs = milliseconds;
  return port;
}

std::uint32_t GetTimeout(const ReaderPort* port) {
  return port ? port->timeoutMs : LibraryDefaultTimeout();
}

// ---- readers -------------------------------------------------------------------------------

Reader* IdentifyReader(ReaderPort* port, std::uint8_t stationId, int familyHint) {
  if (!port) return nullptr;
  NormalModeScope normal(*port);
  const bool binary = port->binaryProtocol != 0;
  DataBuffer answer{};

  const HintPreset preset = PresetForHint(familyHint);
  std::string version(preset.versionText);
  bool answered = !preset.query;
  if (preset.query) {
    if (binary) {
      port->writeFrame(BuildBinaryFrame(stationId, "v", {}));
      port->readAnswerFor(answer, 100);
      // A version text is printable: a control character in front of it is a status byte.
      if (!port->statusPrefixKnown && answer[0] > 0) {
        port->learnStatusPrefix(answer, answer[0] >= 2 && answer[1] < 0x20);
      }
      answered = answer[0] > 0;
      if (answer[0] > 0) version = TextOfCounted(answer);
    } else {
      static constexpr std::uint8_t kVersion[] = {'v'};
      port->writeFrame(kVersion);
      // The family is not known yet: accept the swapped line ends of old firmware too.
      port->readAnswerFor(answer, 100, {.swappedLineEnd = true});
      version = TextOf(answer);
      answered = !version.empty();
    }
  }
  if (version.size() > kMaxVersionLength) version.resize(kMaxVersionLength);

  std::optional<FamilyId> family = MatchFamily(version);
  if (!family) {
    const bool probe = binary ? version.empty() : version.starts_with("?");
    bool mifare014 = false;
    if (probe) {
      if (binary) {
        port->writeFrame(BuildBinaryFrame(stationId, "pr", {}));
        port->readAnswer(answer);
        // The user port is one byte; a second one means a status byte comes first.
        if (!port->statusPrefixKnown && answer[0] > 0) port->learnStatusPrefix(answer, answer[0] == 2);
        answered = answered || answer[0] > 0;
        mifare014 = answer[0] > 0 && (answer[1] == 0x00 || answer[1] == 0x01);
      } else {
        static constexpr std::uint8_t kProbe[] = {'p', 'r'};
        port->writeFrame(kProbe);
        port->readAnswer(answer, {.swappedLineEnd = true});
        const std::string_view text = TextOf(answer);
        answered = answered || !text.empty();
        mifare014 = text.size() >= 2 && text[0] == '0' && (text[1] == '0' || text[1] == '1');
      }
    }
    if (mifare014) {
      family = FamilyId::Mifare014;
      if (version.size() <= 1) version = "Mifare 0.14e/f";
    } else {
      family = FamilyId::Unknown;
      version = "Unknown";
    }
  }

  auto reader = CreateReader(*family, *port, version, stationId);
  reader->answeredIdentification = answered;
  reader->readIdentity();
  if (reader->stationId == 0) reader->stationId = stationId;

  if (!binary) {
    static constexpr std::uint8_t kReset[] = {'x'};
    port->writeFrame(kReset);
    reader->readAnswer(answer);  // the restart banner, in the family's line ends
  }
  return reader.release();
}

void ReleaseReader(Reader* reader) { delete reader; }

int ResetReader(Reader* reader) {
  return reader ? reader->sendCommand("reset", DataBuffer{}) : 0;
}

int SendCommand(Reader* reader, std::string_view name, const DataBuffer& data) {
  return reader ? reader->sendCommand(name, data) : 0;
}

bool IsCommandTooLong(Reader* reader, std::string_view name, const DataBuffer& data) {
  if (!reader || !reader->buildFrame(name, data).empty()) return false;
  // An empty frame is also what a command the family does not spell gives without data.
  const bool hasData = IsBinaryProtocol(&reader->port()) ? data[0] > 0 : !TextOf(data).empty();
  return hasData || (!name.empty() && LookupCommandId(name) == 0);
}

DataBuffer& Transceive(Reader* reader, std::string_view name, const DataBuffer& data,
                       DataBuffer& answer) {
  ClearData(answer);
  if (reader) reader->transceive(name, data, answer);
  return answer;
}

DataBuffer& TransceiveTimeout(Reader* reader, std::string_view name, const DataBuffer& data,
                              DataBuffer& answer, std::uint32_t milliseconds) {
  ClearData(answer);
  if (reader) reader->transceive(name, data, answer, milliseconds);
  return answer;
}

DataBuffer& ReadAnswer(Reader* reader, DataBuffer& answer) {
  ClearData(answer);
  if (reader) reader->readAnswer(answer);
  return answer;
}

DataBuffer& ReadAnswerTimeout(Reader* reader, DataBuffer& answer, std::uint32_t milliseconds) {
  ClearData(answer);
  if (reader) reader->readAnswerTimeout(answer, milliseconds);
  return answer;
}

bool IsCommandSupported(Reader* reader, std::string_view name) {
  if (!reader || LookupCommandId(name) == 0) return false;
  std::string code(name);
  DataBuffer data{};
  reader->translateCommand(code, data);
  return !code.empty();
}

void ResyncReader(Reader* reader) {
  if (!reader) return;
  ReaderPort& port = reader->port();
  NormalModeScope normal(port);
  const DataBuffer none{};
  reader->sendCommand(".", none);
  port.flush(100);
  reader->sendCommand(".", none);
  port.waitForByte('?', port.timeoutMs);
  port.flush(100);
}

std::string GetFirmwareVersion(const Reader* reader) {
  return reader ? reader->firmwareVersion : std::string();
}

std::string GetSerialNumber(const Reader* reader) {
  return reader ? reader->serialNumber : std::string();
}

std::uint8_t GetStationId(const Reader* reader) { return reader ? reader->stationId : 0; }

bool ReaderAnswered(const Reader* reader) { return reader && reader->answeredIdentification; }

std::string GetFamilyName(const Reader* reader) {
  return reader ? std::string(reader->traits().name) : std::string();
}

ReaderPort* GetReaderPort(Reader* reader) { return reader ? &reader->port() : nullptr; }

Reader* SetBroadcast(Reader* reader, std::uint8_t flag) {
  if (reader) reader->broadcast = flag == 1;
  return reader;
}

void ConfigureReader(Reader* reader, const ReaderSetup& setup) {
  if (reader) reader->configureReader(setup);
}

void StartResponseTimer(Reader* reader) {
  if (reader) reader->port().armMeasurement();
}

double GetResponseTime(const Reader* reader) {
  return reader ? reader->port().responseTimeMs() : 0.0;
}

void SetDebugTrace(Reader* reader, std::uint8_t on) {
  if (reader) reader->port().traceOn = on != 0;
}

std::string TakeDebugTrace(Reader* reader) {
  return reader ? reader->port().takeTrace() : std::string();
}

bool TakeAnswerTooLong(Reader* reader) { return reader && reader->port().takeAnswerTooLong(); }

std::uint8_t TakeLastStatus(Reader* reader) {
  if (!reader) return kNoStatus;
  const std::uint8_t status = reader->port().lastStatus;
  reader->port().lastStatus = kNoStatus;
  return status;
}

std::uint8_t GetStatusMode(const Reader* reader) {
  if (!reader || !reader->port().binaryProtocol) return 0;
  return reader->port().statusPrefix ? 2 : 1;
}

}  // namespace tw
