// The DESFire EV0 secure-messaging primitives the simulated card and SAM share: DES or two-key
// triple DES (by key length) with an all-zero initial vector per message.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tw::sim::desfire {

using Bytes = std::vector<std::uint8_t>;

// Card to host: CBC encryption (whole blocks).
Bytes cbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// Host to card in "send mode": each block XORed with the previous result, then deciphered.
Bytes sendMode(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// What a host sent, undone both ways a host may have chained: [0] send mode, [1] plain CBC
// encryption. The caller's check (challenge, CRC, padding) tells which one the host used.
std::array<Bytes, 2> fromHost(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// CBC decryption (what a host does with the card's answers).
Bytes cbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// The 4-byte MAC: CBC encryption over the data padded with zeros, the first four bytes of the
// last block.
Bytes mac4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// Data, CRC_A of `crcOver` (low byte first), zero padding to whole blocks.
Bytes withCrcPadded(Bytes data, std::span<const std::uint8_t> crcOver);
bool crcMatches(std::span<const std::uint8_t> over, const std::uint8_t* crc);
bool allZero(std::span<const std::uint8_t> bytes);
std::array<std::uint8_t, 8> rotatedLeft(const std::array<std::uint8_t, 8>& b);
// Session key of a native authentication from the host's and the card's challenges; a
// single-DES key (equal halves) gives a single-DES session key (its 8 bytes twice).
std::array<std::uint8_t, 16> sessionKey(const std::array<std::uint8_t, 8>& host, const std::array<std::uint8_t, 8>& card,
                                        std::span<const std::uint8_t, 16> key);

}  // namespace tw::sim::desfire
