// A log sink that keeps every entry, for tests of logic that writes to the log.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "session/LogSink.h"

namespace tw::testing {

class RecordingLogSink final : public LogSink {
 public:
  struct Entry {
    std::string text;                 // empty for a byte entry
    std::vector<std::uint8_t> bytes;  // empty for a text entry
    int colour;
    bool operator==(const Entry&) const = default;
  };

  // Like the real log, empty text and no bytes log nothing; a pending remark becomes its own
  // green entry in front of the next one.
  void AppendLog(std::string_view text, int colour) override {
    if (text.empty()) return;
    TakeRemark();
    entries.push_back({std::string(text), {}, colour});
  }
  void AppendLog(std::span<const std::uint8_t> bytes, int colour) override {
    if (bytes.empty()) return;
    TakeRemark();
    entries.push_back({{}, {bytes.begin(), bytes.end()}, colour});
  }
  void SetPendingRemark(std::string remark) override { pendingRemark = std::move(remark); }

  std::vector<Entry> entries;
  std::string pendingRemark;

 private:
  void TakeRemark() {
    if (!pendingRemark.empty()) entries.push_back({pendingRemark, {}, kLogGreen});
    pendingRemark.clear();
  }
};

}  // namespace tw::testing
