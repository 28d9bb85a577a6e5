// Passes every call on to a real connection (a ConnectionManager opened on the simulator) and
// records the commands sent with their data exactly as the caller handed it over: the text in
// ASCII framing, the whole counted string (count byte first) otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ForwardingConnection.h"

namespace tw::testing {

class RecordingConnection final : public ForwardingConnection {
 public:
  struct Call {
    std::string kind;  // "send" or "transceive"
    std::string name;
    std::vector<std::uint8_t> data;
    bool operator==(const Call&) const = default;
  };

  using ForwardingConnection::ForwardingConnection;

  int Send(std::string_view name, const DataBuffer& data) override {
    calls.push_back({"send", std::string(name), Recorded(data)});
    return ForwardingConnection::Send(name, data);
  }
  DataBuffer& Transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    calls.push_back({"transceive", std::string(name), Recorded(data)});
    return ForwardingConnection::Transceive(name, data, answer);
  }
  void SetReceiveMode(std::uint8_t mode) override {
    receiveModes.push_back(mode);
    ForwardingConnection::SetReceiveMode(mode);
  }

  // The text's bytes, or the counted string with its count byte.
  static std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

  std::vector<Call> calls;
  std::vector<std::uint8_t> receiveModes;

 private:
  std::vector<std::uint8_t> Recorded(const DataBuffer& data) const {
    if (IsAscii()) return Bytes(TextOf(data));
    return {data.begin(), data.begin() + 1 + data[0]};
  }

};

}  // namespace tw::testing
