#include "sim/src/FrameCodec.h"

#include <algorithm>

namespace tw::sim {

std::vector<std::uint8_t> encodeBinaryAnswer(std::span<const std::uint8_t> data) {
  const auto n = std::min(data.size(), kMaxBinaryAnswer);
  const auto len = static_cast<std::uint8_t>(n & 0xFF);
  std::vector<std::uint8_t> frame;
  frame.reserve(n + 5);
  frame.push_back(kStx);
  frame.push_back(0x00);
  frame.push_back(len);
  std::uint8_t check = len;
  for (std::size_t i = 0; i < n; ++i) {
    frame.push_back(data[i]);
    check ^= data[i];
  }
  frame.push_back(check);
  frame.push_back(kEtx);
  return frame;
}

std::vector<std::uint8_t> encodeBinaryCommand(std::uint8_t station, std::span<const std::uint8_t> payload) {
  const auto len = static_cast<std::uint8_t>(payload.size() & 0xFF);
  std::vector<std::uint8_t> frame{kStx, station, len};
  std::uint8_t check = static_cast<std::uint8_t>(station ^ len);
  for (auto b : payload) {
    frame.push_back(b);
    check ^= b;
  }
  frame.push_back(check);
  frame.push_back(kEtx);
  return frame;
}

std::vector<std::uint8_t> encodeAsciiAnswer(std::span<const std::uint8_t> text, std::string_view lineEnd) {
  std::vector<std::uint8_t> line(text.begin(), text.end());
  line.insert(line.end(), lineEnd.begin(), lineEnd.end());
  return line;
}

}  // namespace tw::sim
