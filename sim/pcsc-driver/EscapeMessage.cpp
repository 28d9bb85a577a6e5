#include "sim/pcsc-driver/EscapeMessage.h"

namespace tw::sim::pcsc {
namespace {

constexpr std::uint8_t kRequestType = 0x6B;
constexpr std::uint8_t kAnswerType = 0x83;
constexpr std::uint8_t kPayloadMark = 0xA0;

void PutLength(std::vector<std::uint8_t>& message, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) message[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

}  // namespace

std::optional<EscapeRequest> ParseEscapeRequest(std::span<const std::uint8_t> message) {
  if (message.size() <= kEscapeHeaderSize || message[0] != kRequestType) return std::nullopt;
  const std::uint64_t declared = static_cast<std::uint64_t>(message[1]) |
                                 static_cast<std::uint64_t>(message[2]) << 8 |
                                 static_cast<std::uint64_t>(message[3]) << 16 |
                                 static_cast<std::uint64_t>(message[4]) << 24;
  if (declared != message.size() - kEscapeHeaderSize) return std::nullopt;
  if (message[kEscapeHeaderSize] != kPayloadMark) return std::nullopt;
  return EscapeRequest{message[6], message.subspan(kEscapeHeaderSize + 1)};
}

std::vector<std::uint8_t> BuildEscapeAnswer(std::uint8_t sequence,
                                            std::span<const std::uint8_t> data,
                                            EscapeFault fault) {
  std::vector<std::uint8_t> answer(kEscapeHeaderSize, 0);
  answer[0] = fault == EscapeFault::WrongType ? 0x80 : kAnswerType;
  auto length = static_cast<std::uint32_t>(data.size() + 1);
  if (fault == EscapeFault::Overlong) length += 100;
  if (fault == EscapeFault::ZeroLength) length = 0;
  PutLength(answer, length);
  answer[6] = sequence;
  answer.push_back(fault == EscapeFault::NoMark ? 0x00 : kPayloadMark);
  answer.insert(answer.end(), data.begin(), data.end());
  if (fault == EscapeFault::Short) answer.resize(5);
  return answer;
}

std::vector<std::uint8_t> BuildEscapeRejection(std::uint8_t sequence) {
  std::vector<std::uint8_t> answer(kEscapeHeaderSize, 0);
  answer[0] = kAnswerType;
  answer[6] = sequence;
  answer[7] = 0x40;
  return answer;
}

}  // namespace tw::sim::pcsc
