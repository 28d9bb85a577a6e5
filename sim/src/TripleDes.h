#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tw::sim {

// Two-key triple DES on single 8-byte blocks, as firmware files are enciphered: K1 = key bytes
// 0..7, K2 = bytes 8..15. The simulator's own, table-driven and small rather than fast; it
// shares nothing with the program's cipher so that a fault in one shows up against the other.
class TripleDes {
 public:
  using Block = std::array<std::uint8_t, 8>;
  using Key = std::span<const std::uint8_t, 16>;

  // E(K1) D(K2) E(K1).
  static Block encipher(Key key, const Block& block);
  // D(K1) E(K2) D(K1): the inverse of encipher.
  static Block decipher(Key key, const Block& block);
};

}  // namespace tw::sim
