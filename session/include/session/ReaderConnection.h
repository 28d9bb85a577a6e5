// The one reader connection of the program, as pages, the Terminal and the register logic see
// it. The application object owns the only implementation (ConnectionManager); logic classes
// take a ReaderConnection& so that their tests can run them against a fake or against a
// ConnectionManager opened on the simulator.
//
// Rules for users of this interface:
//  - Never open or close the line yourself; ask the application (F5/F6/F7 or
//    ResetAndReconnect()).
//  - Everything runs on the user-interface thread. Calls block for at most the answer timeout.
//  - Nothing throws. While no reader is open every send does nothing and answers empty.
//  - Data and answers use the DataBuffer forms: ASCII framing takes and gives zero-terminated
//    text, binary framing and PC/SC counted byte strings (IsAscii() tells which).
//  - A reader that vanished (unplugged, simulator stopped) gives empty answers; LineAlive()
//    turns false, and the user closes and reopens it.
//
// Serial readers: Send()/Transceive() go through the reader library (SendCommand/Transceive)
// with a command name of its table ("read block") or a raw code ("rb"); SerialReader() and
// SerialPort() hand out the library handles for everything else the library offers
// (IsCommandSupported, ReadAnswer, SetDebugTrace, TakeLastStatus, StartResponseTimer, ...).
//
// PC/SC readers: Send()/Transceive() go out on the control path of the connection kind with the
// counted data bytes (the command code as text request for the maker's reader, an escape for
// other readers); PcscControl()/PcscTransmit() are the full transport calls with their PC/SC
// status, and Pcsc() hands out the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "readerlib/DataBuffer.h"
#include "readerlib/Pcsc.h"
#include "readerlib/ReaderApi.h"
#include "session/FirmwareFamily.h"

namespace tw {

class ReaderConnection {
 public:
  virtual ~ReaderConnection() = default;

  // ---- state ------------------------------------------------------------------------------
  virtual bool IsOpen() const = 0;
  // Of the device name chosen in the device list: kDeviceSerial, kDeviceMakerPcsc or
  // kDeviceOtherPcsc. Known also while closed.
  virtual std::int32_t DeviceType() const = 0;
  virtual const std::string& DeviceName() const = 0;
  // None before the first open, Unknown for an unrecognised firmware. Keeps its last value
  // after a close.
  virtual FirmwareFamily FamilyCode() const = 0;
  // True while an open serial reader talks ASCII framing; false for binary framing and PC/SC.
  virtual bool IsAscii() const = 0;
  // The texts after "Reader:" and "Device ID:"; empty while closed.
  virtual const std::string& VersionText() const = 0;
  virtual const std::string& DeviceId() const = 0;
  // False once an open serial line has hung up. PC/SC and closed connections: true.
  virtual bool LineAlive() const = 0;

  // ---- handles (null unless a reader of that kind is open) ---------------------------------
  virtual Reader* SerialReader() const = 0;
  virtual ReaderPort* SerialPort() const = 0;
  virtual PcscConnection* Pcsc() = 0;

  // ---- commands ---------------------------------------------------------------------------
  // Sends one command without waiting for its answer (the Terminal's tick collects it).
  // Returns the bytes written, -1 for an empty frame, 0 when nothing was sent.
  virtual int Send(std::string_view name, const DataBuffer& data) = 0;
  // Sends one command and waits for its answer (emptied first; empty when none came).
  // PC/SC answers longer than a counted string are cut to 255 bytes.
  virtual DataBuffer& Transceive(std::string_view name, const DataBuffer& data,
                                 DataBuffer& answer) = 0;
  // PC/SC transport (Pcsc.h contract). Not open through PC/SC: SCARD_E_NOT_READY, length 0.
  virtual long PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                           std::span<std::uint8_t> answer, std::size_t& answerLength) = 0;
  virtual long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                            std::size_t& answerLength) = 0;

  // ---- services ---------------------------------------------------------------------------
  // Restarts the reader and reopens it with the same settings (the Terminal's Reset button,
  // the Register page after writing registers). Passes through closed; every observer hears
  // both changes.
  virtual void ResetAndReconnect() = 0;
  // The serial port's receive mode (kReceiveNormal, kReceiveRaw, kReceiveCollect); nothing for
  // PC/SC. Every open or close leaves kReceiveCollect set, for the Terminal's idle poll.
  virtual void SetReceiveMode(std::uint8_t mode) = 0;
};

}  // namespace tw
