// A reader EEPROM behind the register connection interface. It answers "read register" /
// "rp" from its bytes, stores "write register" / "wp", and records every call as a line:
//   "read register 0A"        ASCII framing (text data)
//   "read register [0A]"      counted data (binary framing and PC/SC)
//   "send og 000A", "resync"
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registers/RegisterCommands.h"
#include "registers/RegisterConnection.h"
#include "session/TextValue.h"

namespace tw::test {

class FakeRegisterConnection : public RegisterConnection {
 public:
  explicit FakeRegisterConnection(RegisterFraming framing) : framing_(framing) {}

  void Exchange(std::string_view name, const DataBuffer& data, DataBuffer& answer) override {
    calls.push_back(std::string(name) + " " + Describe(data));
    const bool text = framing_ == RegisterFraming::AsciiText;
    const std::vector<std::uint8_t> bytes = Bytes(data);
    if ((name == "read register" || name == "rp") && !bytes.empty()) {
      const std::uint8_t address = bytes[0];
      if (const auto it = rawAnswers.find(address); it != rawAnswers.end()) {
        answer = it->second;
        return;
      }
      const std::uint8_t value = eeprom[address];
      answer = text ? TextData(HexByteText(value)) : CountedData(std::vector{value});
      return;
    }
    if ((name == "write register" || name == "wp") && bytes.size() == 2) {
      eeprom[bytes[0]] = bytes[1];
      answer = text ? TextData("") : CountedData(std::vector<std::uint8_t>{});
    }
  }

  void Send(std::string_view name, const DataBuffer& data) override {
    calls.push_back("send " + std::string(name) + " " + Describe(data));
  }

  void Resync() override { calls.emplace_back("resync"); }

  std::map<std::uint8_t, std::uint8_t> eeprom;
  // Answers given instead of the EEPROM byte (missing or malformed answers).
  std::map<std::uint8_t, DataBuffer> rawAnswers;
  std::vector<std::string> calls;

 private:
  std::string Describe(const DataBuffer& data) const {
    if (framing_ == RegisterFraming::AsciiText) return std::string(TextOf(data));
    return "[" + ToHex(CountedOf(data), " ") + "]";
  }

  std::vector<std::uint8_t> Bytes(const DataBuffer& data) const {
    if (framing_ != RegisterFraming::AsciiText) {
      const auto counted = CountedOf(data);
      return {counted.begin(), counted.end()};
    }
    const std::string_view text = TextOf(data);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
      bytes.push_back(HexByteValue(text.substr(i, 2)));
    }
    return bytes;
  }

  RegisterFraming framing_;
};

}  // namespace tw::test
