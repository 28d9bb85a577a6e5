// A reader connection whose answers the test sets and whose calls it records, for what the
// simulator cannot show.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/ReaderConnection.h"

namespace tw::testing {

// A connection whose answers the test sets and whose calls it records.
class FakeConnection final : public ReaderConnection {
 public:
  // One recorded call: its kind, its command code (empty for a transmit), and its data bytes.
  struct Call {
    std::string kind;  // "send", "transceive", "control", "transmit"
    std::string code;
    std::vector<std::uint8_t> data;  // counted data, or the text's bytes in ASCII framing
  };

  bool IsOpen() const override { return open; }
  std::int32_t DeviceType() const override { return deviceType; }
  const std::string& DeviceName() const override { return name; }
  FirmwareFamily FamilyCode() const override { return family; }
  // Reports text framing only when ascii is set and the device type is serial, so setting
  // deviceType to anything else makes the fake binary.
  bool IsAscii() const override { return ascii && deviceType == kDeviceSerial; }
  const std::string& VersionText() const override { return name; }
  const std::string& DeviceId() const override { return name; }
  bool LineAlive() const override { return true; }
  Reader* SerialReader() const override { return nullptr; }
  ReaderPort* SerialPort() const override { return nullptr; }
  PcscConnection* Pcsc() override { return nullptr; }

  // Records the call and always reports 1.
  int Send(std::string_view code, const DataBuffer& data) override {
    calls.push_back({"send", std::string(code), DataOf(data)});
    return 1;
  }
  // Records the call and copies the preset reply into answer, which is also returned.
  DataBuffer& Transceive(std::string_view code, const DataBuffer& data, DataBuffer& answer) override {
    calls.push_back({"transceive", std::string(code), DataOf(data)});
    answer = reply;
    return answer;
  }
  // Records the code and data, then answers from pcscResult and pcscAnswer.
  long PcscControl(std::string_view code, std::span<const std::uint8_t> data, std::span<std::uint8_t> answer,
                   std::size_t& answerLength) override {
    calls.push_back({"control", std::string(code), {data.begin(), data.end()}});
    return PcscAnswer(answer, answerLength);
  }
  long PcscTransmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> answer,
                    std::size_t& answerLength) override {
    calls.push_back({"transmit", {}, {apdu.begin(), apdu.end()}});
    return PcscAnswer(answer, answerLength);
  }
  // Only counts the calls, so a test can check how many resets were asked for.
  void ResetAndReconnect() override { ++resets; }
  void SetReceiveMode(std::uint8_t) override {}

  bool open = true;
  std::int32_t deviceType = kDeviceSerial;
  FirmwareFamily family = FirmwareFamily::Plenivox1;
  bool ascii = true;
  std::string name = "fake";
  DataBuffer reply{};
  long pcscResult = 0;
  std::vector<std::uint8_t> pcscAnswer;
  std::vector<Call> calls;
  int resets = 0;

 private:
  // What gets recorded depends on the framing at the time of the call: the text form in ASCII
  // framing, otherwise the counted bytes.
  std::vector<std::uint8_t> DataOf(const DataBuffer& data) const {
    if (IsAscii()) {
      const std::string_view text = TextOf(data);
      return {text.begin(), text.end()};
    }
    const auto bytes = CountedOf(data);
    return {bytes.begin(), bytes.end()};
  }
  // A nonzero pcscResult is returned with an answer length of 0. Otherwise pcscAnswer is copied up
  // to the size of the answer span, so a 10-byte answer into a 4-byte span gives length 4.
  long PcscAnswer(std::span<std::uint8_t> answer, std::size_t& answerLength) const {
    answerLength = 0;
    if (pcscResult != 0) return pcscResult;
    answerLength = std::min(answer.size(), pcscAnswer.size());
    std::copy_n(pcscAnswer.begin(), answerLength, answer.begin());
    return 0;
  }
};

}  // namespace tw::testing
