#include "readerlib/src/FrameBuilder.h"

namespace tw {

std::vector<std::uint8_t> BuildAsciiFrame(std::string_view code, std::string_view dataText) {
  std::vector<std::uint8_t> frame(code.begin(), code.end());
  frame.insert(frame.end(), dataText.begin(), dataText.end());
  return frame;
}

std::vector<std::uint8_t> BuildBinaryFrame(std::uint8_t station, std::string_view code,
                                           std::span<const std::uint8_t> data) {
  if (code.empty() && data.empty()) return {};
  // LEN is one byte: a longer command would go out with a wrapped length and be misread by
  // the reader as some other command, so it is not framed at all.
  if (code.size() + data.size() > 255) return {};
  const auto length = static_cast<std::uint8_t>(code.size() + data.size());
  std::vector<std::uint8_t> frame;
  frame.reserve(code.size() + data.size() + 5);
  frame.push_back(0x02);
  frame.push_back(station);
  frame.push_back(length);
  std::uint8_t check = station ^ length;
  for (const char c : code) {
    frame.push_back(static_cast<std::uint8_t>(c));
    check ^= static_cast<std::uint8_t>(c);
  }
  for (const std::uint8_t d : data) {
    frame.push_back(d);
    check ^= d;
  }
  frame.push_back(check);
  frame.push_back(0x03);
  return frame;
}

}  // namespace tw
