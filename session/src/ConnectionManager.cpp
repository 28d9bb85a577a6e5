#include "session/ConnectionManager.h"

#include <array>
#include <thread>
#include <vector>

#include "readerlib/PortDiagnosis.h"
#include "session/ConnectionMessages.h"
#include "session/DeviceType.h"
#include "session/FamilyCode.h"
#include "session/ManualOpenChoice.h"
#include "session/PcscConnectionCardAccess.h"
#include "session/PcscIdentity.h"

namespace tw {

namespace {

class SilentObserver final : public ConnectionObserver {};

SilentObserver& Silent() {
  static SilentObserver silent;
  return silent;
}

// SCARD_E_NOT_READY: the transport calls made while no PC/SC reader is open.
constexpr long kPcscNotReady = 0x80100010L;

// Marks a connection change for its whole length, also when it ends early.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

// The fixed message, and on a second line what keeps the port from opening when that can be
// found out (missing, busy and with whom, permission, not a serial line).
std::string CannotOpenSerialText(const std::string& devicePath) {
  std::string text(kCannotOpenDevice);
  const std::string cause = DiagnoseSerialOpenFailure(devicePath);
  if (!cause.empty()) text += "\n" + cause;
  return text;
}

}  // namespace

ConnectionManager::ConnectionManager(ConnectionObserver* observer)
    : observer_(observer ? observer : &Silent()),
      deviceType_(DeviceTypeOf(deviceName_)),
      openType_(deviceType_) {}

ConnectionManager::~ConnectionManager() { CloseAtExit(); }

void ConnectionManager::SetObserver(ConnectionObserver* observer) {
  observer_ = observer ? observer : &Silent();
}

bool ConnectionManager::SetDeviceName(std::string_view name) {
  return SetDevice(name, DeviceTypeOf(name));
}

bool ConnectionManager::SetDevice(std::string_view name, std::int32_t type) {
  if (open_ || busy_) return false;
  deviceName_ = std::string(name);
  deviceType_ = type;
  return true;
}

void ConnectionManager::OpenOrClose() {
  if (busy_) return;
  fastOpen_ = false;
  OpenOrCloseNow();
}

void ConnectionManager::Reopen() {
  if (busy_ || !open_) return;
  std::optional<PortSettings> foundAt;
  if (openType_ == kDeviceSerial) foundAt = foundAt_;
  OpenOrClose();
  if (open_) return;
  lookFirstAt_ = foundAt;
  OpenOrClose();
  lookFirstAt_.reset();
}

void ConnectionManager::OpenOrCloseFast() {
  if (busy_) return;
  fastOpen_ = true;
  OpenOrCloseNow();
}

void ConnectionManager::OpenManually(std::int32_t baudRate, std::int32_t protocol) {
  if (busy_) return;
  manualBaud_ = baudRate;
  manualProtocol_ = protocol == ManualOpenChoice::kBinary ? ManualOpenChoice::kBinary
                                                          : ManualOpenChoice::kAscii;
  automaticOpen_ = false;
  fastOpen_ = false;
  OpenOrCloseNow();
}

void ConnectionManager::OpenOrCloseNow() {
  BusyScope busy(busy_);
  observer_->ConnectionChanging();
  observer_->BeginWait();
  observer_->ShowStatusNotice({});
  tw::SetReceiveMode(port_, kReceiveNormal);
  const std::int32_t type = open_ ? openType_ : deviceType_;
  if (type == kDeviceSerial) {
    if (open_) {
      CloseSerial(kCloseWait, false);
    } else {
      OpenSerial();
    }
  } else {
    if (open_) {
      ClosePcsc();
    } else {
      OpenPcsc();
    }
  }
  CommonEnd();
  observer_->EndWait();
}

void ConnectionManager::OpenSerial() {
  ReaderPort* port = nullptr;
  if (automaticOpen_) {
    bool cancelled = false;
    observer_->ScanStarted();
    port = OpenReaderPort(deviceName_, fastOpen_ ? kScanUserPortProbe : kScanStationQuery, {},
                          [this, &cancelled](std::int32_t baudRate, bool binaryFraming) {
                            cancelled = !observer_->ScanProgress(baudRate, binaryFraming);
                            return !cancelled;
                          },
                          lookFirstAt_);
    observer_->ScanEnded();
    if (cancelled) {
      ClosePort(port);
      observer_->ShowStatusNotice(kScanCancelled);
      return;
    }
  } else {
    PortSettings settings;
    settings.baudRate = manualBaud_;
    settings.binaryProtocol = manualProtocol_ == ManualOpenChoice::kBinary ? 1 : 0;
    port = OpenReaderPort(deviceName_, 0, settings);
    automaticOpen_ = true;
  }
  if (port == nullptr) {
    observer_->ShowError(CannotOpenSerialText(deviceName_));
    return;
  }

  std::uint8_t station = kBroadcastStation;
  if (stationId_) {
    // The scan's broadcast probe may have left other readers' answers on the line.
    FlushPort(port);
    station = *stationId_;
  } else if (IsBinaryProtocol(port)) {
    const std::vector<std::uint8_t> ids = ScanStationIds(port);
    if (ids.size() == 1) {
      station = ids.front();
    } else if (ids.size() > 1) {
      station = observer_->ChooseStationId(ids);
      // The other readers' answers to the scan may still be arriving.
      FlushPort(port);
    }
  }

  Reader* reader = IdentifyReader(port, station, 0);
  if (reader == nullptr) {
    observer_->ShowError(kCannotInitializeReader);
    ClosePort(port);
    return;
  }

  port_ = port;
  reader_ = reader;
  foundAt_ = {GetBaudRate(port), IsBinaryProtocol(port)};
  openType_ = kDeviceSerial;
  ascii_ = IsBinaryProtocol(port) == 0;
  ResyncReader(reader);
  versionText_ = GetFirmwareVersion(reader);
  familyCode_ = FamilyCodeFromVersion(versionText_);
  if (IsBootloaderVersion(versionText_)) observer_->ShowPage(PageId::kFirmware);
  deviceId_ = GetSerialNumber(reader);
  observer_->ShowReaderIdentity(versionText_, deviceId_);
  open_ = true;
  // The reader opens as Unknown all the same, so that the user can try it from the Terminal.
  if (!ReaderAnswered(reader)) observer_->ShowStatusNotice(kReaderDidNotAnswer);
}

void ConnectionManager::CloseSerial(std::chrono::milliseconds wait, bool resyncFirst) {
  // A line that has hung up takes no reset; there is nothing to wait for either.
  if (IsPortAlive(port_)) {
    if (resyncFirst) ResyncReader(reader_);
    if (familyCode_ != kFamilyUnknown) {
      ResetReader(reader_);
    } else {
      SendCommand(reader_, "x", DataBuffer{});
    }
    std::this_thread::sleep_for(wait);
  }
  ReleaseReader(reader_);
  ClosePort(port_);
  reader_ = nullptr;
  port_ = nullptr;
  open_ = false;
  ForgetIdentity();
}

void ConnectionManager::OpenPcsc() {
  switch (pcsc_.PcscConnect(deviceName_)) {
    case PcscOpenResult::Connected:
      break;
    case PcscOpenResult::CannotOpenDevice:
      observer_->ShowError(kCannotOpenDevice);
      return;
    case PcscOpenResult::CannotOpenReader:
      observer_->ShowError(kCannotOpenReader);
      return;
  }
  pcscOpen_ = true;
  open_ = true;
  openType_ = deviceType_;
  ascii_ = false;
  versionText_ = pcsc_.PcscReadVersion();
  familyCode_ = FamilyCodeFromPcscVersion(versionText_);
  if (familyCode_ != kFamilyUnknown) {
    std::array<std::vector<std::uint8_t>, 5> answers;
    for (std::uint8_t reg = 0; reg < answers.size(); ++reg) {
      std::array<std::uint8_t, kControlAnswerSize> answer{};
      std::size_t length = 0;
      const std::array<std::uint8_t, 1> data{reg};
      if (pcsc_.PcscControl("rp", data, answer, length) == 0 && length > 0) {
        answers[reg].assign(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(length));
      }
    }
    deviceId_ = PcscDeviceId(answers);
  }
  observer_->ShowReaderIdentity(versionText_, deviceId_);
  observer_->ShowPcscWindow(true);
}

void ConnectionManager::ClosePcsc() {
  observer_->ShowPcscWindow(false);
  pcsc_.PcscDisconnect(CardDisposition::Reset);
  pcscOpen_ = false;
  open_ = false;
  ForgetIdentity();
}

void ConnectionManager::ForgetIdentity() {
  versionText_.clear();
  deviceId_.clear();
  ascii_ = true;
  observer_->ShowReaderIdentity({}, {});
}

void ConnectionManager::CommonEnd() {
  observer_->ShowControls(Controls());
  observer_->RefreshTerminal();
  observer_->RefreshPcscStatus(monitor_.Refresh(open_, open_ ? openType_ : deviceType_));
  for (PageId page : kPageUpdateOrder) observer_->UpdatePage(page);
  observer_->UpdateEditRegister();
  tw::SetReceiveMode(port_, kReceiveCollect);
  observer_->ConnectionChanged();
}

ConnectionControls ConnectionManager::Controls() const {
  return ConnectionControlsFor(open_, fastOpen_, open_ ? openType_ : deviceType_);
}

void ConnectionManager::ResetAndReconnect() {
  if (!open_ || busy_) return;
  observer_->BeginWait();
  if (openType_ == kDeviceMakerPcsc) {
    std::array<std::uint8_t, kControlAnswerSize> answer{};
    std::size_t length = 0;
    pcsc_.PcscControl("x", {}, answer, length);
  } else if (openType_ == kDeviceOtherPcsc) {
    monitor_.StopPolling();
    pcsc_.PcscControlValue(kReaderModeFunction, 0);
    std::array<std::uint8_t, kControlAnswerSize> answer{};
    std::size_t length = 0;
    pcsc_.PcscControl("x", {}, answer, length);
    pcsc_.PcscControlValue(kReaderModeFunction, 1);
    monitor_.StartPolling();
  }
  OpenOrCloseNow();
  OpenOrCloseNow();
  observer_->EndWait();
}

void ConnectionManager::ResetCommunication() {
  if (!open_ || busy_) return;
  observer_->BeginWait();
  if (openType_ == kDeviceSerial) {
    if (IsPortAlive(port_)) {
      ResyncReader(reader_);
      FlushPort(port_);
    } else {
      observer_->ShowError(kDeviceGone);
    }
  } else if (openType_ == kDeviceOtherPcsc) {
    pcsc_.PcscControlValue(kReaderModeFunction, 1);
  }
  observer_->EndWait();
}

void ConnectionManager::CloseAtExit() {
  if (!open_) return;
  BusyScope busy(busy_);
  ConnectionObserver* observer = observer_;
  observer_ = &Silent();
  if (openType_ == kDeviceSerial) {
    CloseSerial(kExitCloseWait, true);
  } else {
    // The maker's reader keeps its card as it is; another reader is left as well, and both
    // give up the context.
    pcsc_.PcscDisconnect(CardDisposition::Leave);
    pcscOpen_ = false;
    open_ = false;
    ForgetIdentity();
  }
  monitor_.Refresh(false, deviceType_);
  observer_ = observer;
}

void ConnectionManager::Release() {
  if (!open_) return;
  BusyScope busy(busy_);
  ConnectionObserver* observer = observer_;
  observer_ = &Silent();
  if (openType_ == kDeviceSerial) {
    ReleaseReader(reader_);
    ClosePort(port_);
    reader_ = nullptr;
    port_ = nullptr;
  } else {
    pcsc_.PcscDisconnect(CardDisposition::Leave);
    pcscOpen_ = false;
  }
  open_ = false;
  ForgetIdentity();
  observer_ = observer;
}

std::uint32_t ConnectionManager::TimeoutMs() const { return GetTimeout(port_); }

void ConnectionManager::SetTimeoutMs(std::uint32_t milliseconds) {
  if (port_ != nullptr) tw::SetTimeout(port_, milliseconds);
  tw::SetTimeout(nullptr, milliseconds);
}

PcscStatusMonitor::Update ConnectionManager::PollPcscStatus() {
  if (busy_ || !pcscOpen_ || !monitor_.Polling()) return {};
  PcscConnectionCardAccess card(pcsc_);
  return monitor_.Tick(card);
}

bool ConnectionManager::LineAlive() const {
  if (!open_ || openType_ != kDeviceSerial) return true;
  return IsPortAlive(port_);
}

int ConnectionManager::Send(std::string_view name, const DataBuffer& data) {
  if (!open_) return 0;
  if (openType_ == kDeviceSerial) return SendCommand(reader_, name, data);
  std::array<std::uint8_t, kControlAnswerSize> answer{};
  std::size_t length = 0;
  const auto bytes = CountedOf(data);
  if (pcsc_.PcscControl(name, bytes, answer, length) != 0) return 0;
  return static_cast<int>(name.size() + bytes.size());
}

DataBuffer& ConnectionManager::Transceive(std::string_view name, const DataBuffer& data,
                                          DataBuffer& answer) {
  ClearData(answer);
  if (!open_) return answer;
  if (openType_ == kDeviceSerial) return tw::Transceive(reader_, name, data, answer);
  std::array<std::uint8_t, kControlAnswerSize> received{};
  std::size_t length = 0;
  if (pcsc_.PcscControl(name, CountedOf(data), received, length) == 0) {
    answer = CountedData(std::span<const std::uint8_t>(received.data(), length));
  }
  return answer;
}

long ConnectionManager::PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                                    std::span<std::uint8_t> answer, std::size_t& answerLength) {
  answerLength = 0;
  if (!pcscOpen_) return kPcscNotReady;
  return pcsc_.PcscControl(code, data, answer, answerLength);
}

long ConnectionManager::PcscTransmit(std::span<const std::uint8_t> apdu,
                                     std::span<std::uint8_t> answer, std::size_t& answerLength) {
  answerLength = 0;
  if (!pcscOpen_) return kPcscNotReady;
  return pcsc_.PcscTransmit(apdu, answer, answerLength);
}

void ConnectionManager::SetReceiveMode(std::uint8_t mode) { tw::SetReceiveMode(port_, mode); }

}  // namespace tw
