// A log sink that keeps every entry, for tests of logic that writes to the log.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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

  // Like the real log, empty text and no bytes log nothing.
  void AppendLog(std::string_view text, int colour) override {
    if (!text.empty()) entries.push_back({std::string(text), {}, colour});
  }
  void AppendLog(std::span<const std::uint8_t> bytes, int colour) override {
    if (!bytes.empty()) entries.push_back({{}, {bytes.begin(), bytes.end()}, colour});
  }

  std::vector<Entry> entries;
};

}  // namespace tw::testing
