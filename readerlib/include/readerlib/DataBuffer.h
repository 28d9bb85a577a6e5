// Command data and answers as they cross the reader API.
//
// One buffer type serves both framings:
//  - ASCII framing: zero-terminated text (normally upper-case hex, two digits per byte);
//  - binary framing and PC/SC: a counted byte string, byte 0 = count n (0..255), bytes 1..n data.
// The size is fixed so that no operation can write past a caller's buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::size_t kBufferSize = 516;
using DataBuffer = std::array<std::uint8_t, kBufferSize>;

// Text form: copies at most kBufferSize - 1 characters and terminates the text.
DataBuffer TextData(std::string_view text);
// Counted form: copies at most 255 bytes; the count byte says how many.
DataBuffer CountedData(std::span<const std::uint8_t> bytes);

// The text up to the first zero byte (never beyond the buffer).
std::string_view TextOf(const DataBuffer& buffer);
// The data bytes of a counted string.
std::span<const std::uint8_t> CountedOf(const DataBuffer& buffer);

// Empty in both forms: count 0 and empty text are the same zero first byte.
inline void ClearData(DataBuffer& buffer) { buffer[0] = 0; }
inline bool IsEmptyData(const DataBuffer& buffer) { return buffer[0] == 0; }

// "0"-"9" and "a"-"f" in either case give their value; anything else counts as 0.
std::uint8_t HexNibble(char c);
// Two characters, the first the high nibble; missing characters count as 0.
std::uint8_t HexPairValue(std::string_view text);
// Bytes as upper-case hex pairs, optionally separated.
std::string ToHex(std::span<const std::uint8_t> bytes, std::string_view separator = "");

}  // namespace tw
