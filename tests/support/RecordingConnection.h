// Passes every call on to a real connection (a ConnectionManager opened on the simulator) and
// records the commands sent with their data exactly as the caller handed it over: the text in
// ASCII framing, the whole counted string (count byte first) otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/ReaderConnection.h"

namespace tw::testing {

class RecordingConnection final : public ReaderConnection {
 public:
  struct Call {
    std::string kind;  // "send" or "transceive"
    std::string name;
    std::vector<std::uint8_t> data;
    bool operator==(const Call&) const = default;
  };

  explicit RecordingConnection(ReaderConnection& inner) : inner_(inner) {}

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

  int Send(std::string_view name, const DataBuffer& data) override {
    calls.push_back({"send", std::string(name), Recorded(data)});
    return inner_.Send(name, data);
  }
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    calls.push_back({"transceive", std::string(name), Recorded(data)});
    return inner_.Transceive(name, data, answer);
  }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data,
                   std::span<std::uint8_t> answer, std::size_t& answerLength) override {
    return inner_.PcscControl(code, data, answer, answerLength);
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    return inner_.PcscTransmit(apdu, answer, answerLength);
  }
  void ResetAndReconnect() override { inner_.ResetAndReconnect(); }
  void SetReceiveMode(std::uint8_t mode) override {
    receiveModes.push_back(mode);
    inner_.SetReceiveMode(mode);
  }

  // The text's bytes, or the counted string with its count byte.
  static std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

  std::vector<Call> calls;
  std::vector<std::uint8_t> receiveModes;

 private:
  std::vector<std::uint8_t> Recorded(const DataBuffer& data) const {
    if (inner_.IsAscii()) return Bytes(TextOf(data));
    return {data.begin(), data.begin() + 1 + data[0]};
  }

  ReaderConnection& inner_;
};

}  // namespace tw::testing
