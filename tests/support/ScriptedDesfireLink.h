// A DESFire command layer for page tests: records what the page asks of it and answers from a
// script, in the order given (an empty answer once the script runs out).
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/desfire/DesfireLogic.h"

namespace tw::testing {

struct DesfireScript {
  using Bytes = std::vector<std::uint8_t>;
  struct Call {
    int operation;
    Bytes data;  // the text's characters (ASCII) or the counted string, count byte first
    bool operator==(const Call&) const = default;
  };
  bool ascii = true;
  std::deque<DataBuffer> answers;
  std::vector<Call> calls;
  int resyncs = 0;
  int flushes = 0;

  void Answer(std::string_view text) { answers.push_back(TextData(text)); }
  // The data bytes of a counted answer (the count byte is added).
  void Answer(const Bytes& bytes) { answers.push_back(CountedData(bytes)); }
};

class ScriptedDesfireLink final : public DesfireLink {
 public:
  explicit ScriptedDesfireLink(DesfireScript& script) : script_(script) {}

  DataBuffer& Operation(int operation, const DataBuffer& parameters, DataBuffer& answer) override {
    DesfireScript::Bytes data;
    if (script_.ascii) {
      const std::string_view text = TextOf(parameters);
      data.assign(text.begin(), text.end());
    } else {
      data.assign(parameters.begin(), parameters.begin() + 1 + parameters[0]);
    }
    script_.calls.push_back({operation, std::move(data)});
    ClearData(answer);
    if (!script_.answers.empty()) {
      answer = script_.answers.front();
      script_.answers.pop_front();
    }
    return answer;
  }
  void Resync() override { ++script_.resyncs; }
  void Flush() override { ++script_.flushes; }

 private:
  DesfireScript& script_;
};

}  // namespace tw::testing
