// Wire encodings of the two control-request forms.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "readerlib/Pcsc.h"

namespace tw {
namespace {

constexpr std::uint8_t kEscapeRequestType = 0x6B;
constexpr std::uint8_t kEscapeAnswerType = 0x83;
constexpr std::uint8_t kEscapePayloadMark = 0xA0;

}  // namespace

std::vector<std::uint8_t> BuildTextRequest(std::string_view code,
                                           std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> request(code.begin(), code.end());
  if (!data.empty()) {
    request.push_back(':');
    request.insert(request.end(), data.begin(), data.end());
  }
  return request;
}

std::vector<std::uint8_t> BuildEscapeRequest(std::string_view code,
                                             std::span<const std::uint8_t> data) {
  const std::uint64_t payload = code.size() + data.size() + 1;
  std::vector<std::uint8_t> request(10, 0);
  request[0] = kEscapeRequestType;
  for (int i = 0; i < 4; ++i) request[1 + i] = static_cast<std::uint8_t>(payload >> (8 * i));
  request.push_back(kEscapePayloadMark);
  request.insert(request.end(), code.begin(), code.end());
  request.insert(request.end(), data.begin(), data.end());
  return request;
}

std::span<const std::uint8_t> EscapeAnswerData(std::span<const std::uint8_t> received) {
  if (received.size() < kEscapeHeaderSize) return {};
  if (received[0] != kEscapeAnswerType || received[10] != kEscapePayloadMark) return {};
  const std::uint32_t declared = static_cast<std::uint32_t>(received[1]) |
                                 static_cast<std::uint32_t>(received[2]) << 8 |
                                 static_cast<std::uint32_t>(received[3]) << 16 |
                                 static_cast<std::uint32_t>(received[4]) << 24;
  // The declared length counts the A0h byte; 0 would otherwise wrap around.
  if (declared == 0) return {};
  const std::size_t available = received.size() - kEscapeHeaderSize;
  const std::size_t length = std::min<std::size_t>(declared - 1, available);
  return received.subspan(kEscapeHeaderSize, length);
}

}  // namespace tw
