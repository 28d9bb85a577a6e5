#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tw::sim {

// A MIFARE Classic 1K style transponder: a UID and 64 blocks of 16 bytes; the last block of
// every four-block sector holds key A (bytes 0..5), access bits and key B (bytes 10..15).
struct Card {
  static constexpr std::size_t kBlocks = 64;
  static constexpr std::size_t kBlockSize = 16;
  using Block = std::array<std::uint8_t, kBlockSize>;
  using Key = std::array<std::uint8_t, 6>;

  std::vector<std::uint8_t> uid;  // 4, 7 or 10 bytes
  std::array<Block, kBlocks> blocks{};

  // A card with the given UID, zeroed data blocks and both keys of every sector set to `key`.
  static Card classic(std::vector<std::uint8_t> uid, const Key& key);
  static const Key& factoryKey();
};

}  // namespace tw::sim
