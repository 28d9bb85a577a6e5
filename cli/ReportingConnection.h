// A reader connection that tells a --json report which command a card page sends, so that
// the answers the page logs next are reported with their command and answer time. What a
// page sends is not reported ("sent" is null): it may carry a card key.
#pragma once

#include <algorithm>
#include <chrono>

#include "cli/JsonReport.h"
#include "session/ReaderConnection.h"

namespace tw::cli {

class ReportingConnection final : public ReaderConnection {
 public:
  ReportingConnection(ReaderConnection& connection, JsonReport& report) : connection_(connection), report_(report) {}

  bool IsOpen() const override { return connection_.IsOpen(); }
  std::int32_t DeviceType() const override { return connection_.DeviceType(); }
  const std::string& DeviceName() const override { return connection_.DeviceName(); }
  FirmwareFamily FamilyCode() const override { return connection_.FamilyCode(); }
  bool IsAscii() const override { return connection_.IsAscii(); }
  const std::string& VersionText() const override { return connection_.VersionText(); }
  const std::string& DeviceId() const override { return connection_.DeviceId(); }
  bool LineAlive() const override { return connection_.LineAlive(); }
  Reader* SerialReader() const override { return connection_.SerialReader(); }
  ReaderPort* SerialPort() const override { return connection_.SerialPort(); }
  PcscConnection* Pcsc() override { return connection_.Pcsc(); }
  void ResetAndReconnect() override { connection_.ResetAndReconnect(); }
  void SetReceiveMode(std::uint8_t mode) override { connection_.SetReceiveMode(mode); }

  int Send(std::string_view name, const DataBuffer& data) override {
    Started(name);
    return connection_.Send(name, data);
  }
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    Started(name);
    const auto start = std::chrono::steady_clock::now();
    DataBuffer& result = connection_.Transceive(name, data, answer);
    if (!IsEmptyData(answer)) {
      // Pages do not log every answer they use (a select's serial number): it is reported here.
      report_.ResponseTimed(ElapsedSince(start));
      if (connection_.IsAscii()) {
        const std::string_view text = TextOf(answer);
        report_.Answer({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true, std::nullopt);
      } else {
        report_.Answer(CountedOf(answer), false, std::nullopt);
      }
    }
    return result;
  }
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    Started(code);
    const auto start = std::chrono::steady_clock::now();
    const long result = connection_.PcscControl(code, data, answer, answerLength);
    Answered(result, start, answer, answerLength);
    return result;
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    Started("APDU");
    const auto start = std::chrono::steady_clock::now();
    const long result = connection_.PcscTransmit(apdu, answer, answerLength);
    Answered(result, start, answer, answerLength);
    return result;
  }

 private:
  void Started(std::string_view name) {
    report_.ExchangeStarted(name, {}, false);
    report_.Document()["answers"].back()["sent"] = nullptr;
  }
  void Answered(long result, std::chrono::steady_clock::time_point start, std::span<const std::uint8_t> answer,
                std::size_t length) {
    if (result != 0 || length == 0) return;
    report_.ResponseTimed(ElapsedSince(start));
    report_.Answer(answer.first(std::min(length, answer.size())), false, std::nullopt);
  }
  static double ElapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  ReaderConnection& connection_;
  JsonReport& report_;
};

}  // namespace tw::cli
