// DES and two-key triple DES blocks for the simulated cards' own side of the cryptography.
// The simulator takes its cipher from OpenSSL rather than from the program, so that a fault in
// the program's cipher cannot hide behind the same fault in the cards that test it.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace sim {

using DesBlock = std::array<std::uint8_t, 8>;

// `key`: 8 bytes (single DES) or 16 bytes (two-key triple DES, K1 K2 K1). Weak keys and
// parity bits are accepted as a card accepts them. Any other key size gives the block back
// unchanged.
DesBlock desEncryptBlock(std::span<const std::uint8_t> key, const DesBlock& block);
DesBlock desDecryptBlock(std::span<const std::uint8_t> key, const DesBlock& block);

}  // namespace sim
