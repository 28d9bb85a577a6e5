#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tw::sim {

inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kEtx = 0x03;
inline constexpr std::uint8_t kBroadcast = 0xFF;
inline constexpr std::size_t kMaxBinaryAnswer = 256;  // LEN 00h stands for 256

// Reader-to-host binary frame: STX, address 00h, LEN, data, BCC (LEN XOR data), ETX. Data
// beyond 256 bytes is cut.
std::vector<std::uint8_t> encodeBinaryAnswer(std::span<const std::uint8_t> data);

// Host-to-reader binary frame, as the host builds it (the tests use it).
std::vector<std::uint8_t> encodeBinaryCommand(std::uint8_t station, std::span<const std::uint8_t> payload);

// Answer text followed by the reader's line end.
std::vector<std::uint8_t> encodeAsciiAnswer(std::span<const std::uint8_t> text, std::string_view lineEnd);

}  // namespace tw::sim
