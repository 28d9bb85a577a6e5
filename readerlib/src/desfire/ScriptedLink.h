// A Link whose reader answers are given in advance and whose requests are kept: lets the
// command layer run without a device (unit tests, fuzzing).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "readerlib/src/desfire/DesfireLink.h"

namespace tw::desfire {

class ScriptedLink final : public Link {
 public:
  explicit ScriptedLink(bool binary, std::string version = "Plenivox 1.1")
      : binary_(binary), version_(std::move(version)) {}

  // The next answer, as the reader would give it in this framing.
  void queue(const DataBuffer& answer) { answers_.push_back(answer); }
  // Requests so far, each as the code, a space and the data in ASCII form.
  const std::vector<std::string>& requests() const { return requests_; }
  bool drained() const { return answers_.empty(); }

  bool binary() const override { return binary_; }
  std::string firmwareVersion() const override { return version_; }
  Reply exchange(std::string_view code, std::span<const std::uint8_t> data) override {
    const DataBuffer request = EncodeRequest(data, binary_);
    requests_.push_back(std::string(code) + " " +
                        (binary_ ? ToHex(CountedOf(request)) : std::string(TextOf(request))));
    DataBuffer answer{};
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
    return ParseAnswer(answer, binary_);
  }

 private:
  bool binary_;
  std::string version_;
  std::deque<DataBuffer> answers_;
  std::vector<std::string> requests_;
};

}  // namespace tw::desfire
