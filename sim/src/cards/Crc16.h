#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tw::sim {

// CRC-16/X-25, the ISO/IEC 14443-3 type B CRC (reflected polynomial 8408h, start FFFFh,
// complemented). Cards whose frames carry it (type B, Jewel) and the records stored on cards
// use it; it goes on the air low byte first.
std::uint16_t crc16X25(std::span<const std::uint8_t> bytes);

// CRC_A of ISO/IEC 14443-3 type A (same polynomial, start 6363h, not complemented); DESFire
// cards also check their enciphered data and keys with it.
std::uint16_t crcA(std::span<const std::uint8_t> bytes);

// The bytes followed by their CRC-16/X-25, low byte first.
std::vector<std::uint8_t> withCrc16X25(std::vector<std::uint8_t> bytes);

// True when the last two bytes are the CRC-16/X-25 of the bytes before them.
bool endsWithCrc16X25(std::span<const std::uint8_t> bytes);

}  // namespace tw::sim
