// A connection that passes every call on to another one (a ConnectionManager opened on the
// simulator or in pcscd). Test doubles derive from it and override only what they watch or
// change.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "session/ReaderConnection.h"

namespace tw::testing {

class ForwardingConnection : public ReaderConnection {
 public:
  explicit ForwardingConnection(ReaderConnection& inner) : inner_(inner) {}

  bool IsOpen() const override { return inner_.IsOpen(); }
  std::int32_t DeviceType() const override { return inner_.DeviceType(); }
  const std::string& DeviceName() const override { return inner_.DeviceName(); }
  FirmwareFamily FamilyCode() const override { return inner_.FamilyCode(); }
  bool IsAscii() const override { return inner_.IsAscii(); }
  const std::string& VersionText() const override { return inner_.VersionText(); }
  const std::string& DeviceId() const override { return inner_.DeviceId(); }
  bool LineAlive() const override { return inner_.LineAlive(); }
  Reader* SerialReader() const override { return inner_.SerialReader(); }
  ReaderPort* SerialPort() const override { return inner_.SerialPort(); }
  PcscConnection* Pcsc() override { return inner_.Pcsc(); }
  int Send(std::string_view name, const DataBuffer& data) override { return inner_.Send(name, data); }
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    return inner_.Transceive(name, data, answer);
  }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    return inner_.PcscControl(code, data, answer, answerLength);
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    return inner_.PcscTransmit(apdu, answer, answerLength);
  }
  void ResetAndReconnect() override { inner_.ResetAndReconnect(); }
  void SetReceiveMode(std::uint8_t mode) override { inner_.SetReceiveMode(mode); }

 private:
  ReaderConnection& inner_;
};

// Lets a test act before a transceive (pull the card) or put another answer in place of the
// reader's; steps count the transceives from 0.
class SteppedConnection final : public ForwardingConnection {
 public:
  using ForwardingConnection::ForwardingConnection;

  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    const int step = steps_++;
    if (before) before(step);
    ForwardingConnection::Transceive(name, data, answer);
    if (replace) replace(step, answer);
    return answer;
  }

  std::function<void(int step)> before;
  std::function<void(int step, DataBuffer& answer)> replace;

 private:
  int steps_ = 0;
};

}  // namespace tw::testing
