// Opens and closes the one reader the program talks to, and owns it: the serial ReaderPort and
// Reader, or the PC/SC connection, with the device name and type, open flag, family code and
// ASCII flag. The application object holds the only instance; everything else reaches the
// reader through its ReaderConnection side.
//
// Open-or-close toggles: a closed connection opens the chosen device, an open one closes.
//  - Serial devices open with the automatic baud/framing scan (normal or fast), or once with
//    the manual settings; the station ID is broadcast in ASCII framing, and in binary framing
//    the one reader that answered the station scan, or the one the user chooses when several
//    did. The reader is identified, resynchronised and its version and serial number read.
//  - PC/SC devices connect in direct mode; the version comes from "v", the device ID from the
//    five "rp" answers of a known family.
// Failures are shown through the observer with their fixed messages and leave the connection
// closed; nothing here throws or waits longer than the library's timeouts and the close pause.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/ConnectionControls.h"
#include "session/ConnectionMessages.h"
#include "session/ConnectionObserver.h"
#include "session/PcscStatusMonitor.h"
#include "session/ReaderConnection.h"

namespace tw {

class ConnectionManager final : public ReaderConnection {
 public:
  // A closing serial reader gets this long to finish its reset before the line closes.
  static constexpr std::chrono::milliseconds kCloseWait{350};
  static constexpr std::chrono::milliseconds kExitCloseWait{300};

  // No observer: nothing is shown, and of several readers on a bus the first is taken.
  explicit ConnectionManager(ConnectionObserver* observer = nullptr);
  ~ConnectionManager() override;  // CloseAtExit()
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  void SetObserver(ConnectionObserver* observer);

  // The device list's choice; its type follows from the name. Refused (false) while a reader
  // is open, as the list is then disabled.
  bool SetDeviceName(std::string_view name);
  // A device whose transport is known otherwise (the command line's --port and --pcsc), so
  // that any path opens as a serial line and any name as a PC/SC reader.
  bool SetDevice(std::string_view name, std::int32_t type);

  // ---- commands ---------------------------------------------------------------------------
  void OpenOrClose();      // F5
  void OpenOrCloseFast();  // F6
  // F7 after the "Open Reader manual" dialog: one open with these settings (protocol
  // ManualOpenChoice::kAscii or kBinary); while a reader is open this closes it.
  void OpenManually(std::int32_t baudRate, std::int32_t protocol);
  // The open/close toggle run twice, for a reader that has just restarted (after a firmware
  // update): a serial reader is looked for first at the rate and framing it was found at.
  // Nothing while closed.
  void Reopen();
  // Esc: aborts a continuous read and clears the buffers. Nothing while closed.
  void ResetCommunication();
  // At program end: a serial reader is resynchronised, reset and closed; a PC/SC connection is
  // released. The observer hears nothing (the windows are going away).
  void CloseAtExit();

  // The station the next opens address (the command line's --station): the line is flushed of
  // the scan's answers and this ID is used in either framing, without a station scan. None,
  // as the window has it: broadcast in ASCII framing, the scan's choice in binary framing.
  void SetStationId(std::optional<std::uint8_t> station) { stationId_ = station; }
  std::optional<std::uint8_t> StationId() const { return stationId_; }

  // Ends the connection without resetting the reader, so that it stays as it is for whoever
  // opens it next (the end of a command-line run). The observer hears nothing.
  void Release();

  // The answer timeout of the open port, or the library default while none is open.
  std::uint32_t TimeoutMs() const;
  // Sets both, so that ports opened later use it too.
  void SetTimeoutMs(std::uint32_t milliseconds);

  bool FastOpen() const { return fastOpen_; }
  std::int32_t ManualBaudRate() const { return manualBaud_; }
  std::int32_t ManualProtocol() const { return manualProtocol_; }
  ConnectionControls Controls() const;

  // One poll of the PC/SC State window (every 500 ms while a PC/SC reader is open); an empty
  // update while polling is off or a connection change is under way.
  PcscStatusMonitor::Update PollPcscStatus();
  const PcscStatusMonitor& PcscStatus() const { return monitor_; }
  // A firmware update keeps the status polling off while it talks to the reader.
  void SetPcscPolling(bool on) { on ? monitor_.StartPolling() : monitor_.StopPolling(); }
  // A firmware update switched the open serial port to binary framing for the bootloader.
  void FramingSwitchedToBinary() { ascii_ = false; }

  // ---- ReaderConnection -------------------------------------------------------------------
  bool IsOpen() const override { return open_; }
  std::int32_t DeviceType() const override { return deviceType_; }
  const std::string& DeviceName() const override { return deviceName_; }
  FirmwareFamily FamilyCode() const override { return familyCode_; }
  bool IsAscii() const override { return ascii_; }
  const std::string& VersionText() const override { return versionText_; }
  const std::string& DeviceId() const override { return deviceId_; }
  bool LineAlive() const override;
  Reader* SerialReader() const override { return reader_; }
  ReaderPort* SerialPort() const override { return port_; }
  PcscConnection* Pcsc() override { return pcscOpen_ ? &pcsc_ : nullptr; }
  int Send(std::string_view name, const DataBuffer& data) override;
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data,
                         DataBuffer& answer) override;
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                   std::span<std::uint8_t> answer, std::size_t& answerLength) override;
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override;
  void ResetAndReconnect() override;
  void SetReceiveMode(std::uint8_t mode) override;

 private:
  void OpenOrCloseNow();
  void OpenSerial();
  void CloseSerial(std::chrono::milliseconds wait, bool resyncFirst);
  void OpenPcsc();
  void ClosePcsc();
  void CommonEnd();
  void ForgetIdentity();

  ConnectionObserver* observer_;

  std::string deviceName_ = "com";
  std::int32_t deviceType_;
  std::int32_t openType_;  // the device type of the open connection
  bool open_ = false;
  FirmwareFamily familyCode_ = kFamilyNone;
  bool ascii_ = true;
  bool fastOpen_ = false;
  bool automaticOpen_ = true;
  std::int32_t manualBaud_ = 9600;
  std::int32_t manualProtocol_ = 0;
  std::optional<std::uint8_t> stationId_;
  // Where the open serial reader was found (the bootloader may switch the framing later), and
  // the same for the one open run of Reopen.
  PortSettings foundAt_;
  std::optional<PortSettings> lookFirstAt_;
  std::string versionText_;
  std::string deviceId_;

  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
  PcscConnection pcsc_;
  bool pcscOpen_ = false;
  PcscStatusMonitor monitor_;

  // Set while an open or close runs: a dialog it shows lets timers run, and they must not
  // reach a half-built connection.
  bool busy_ = false;
};

}  // namespace tw
