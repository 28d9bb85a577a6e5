#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/DesfireImage.h"

namespace tw::sim {

// What a card carries from one session to the next: its type (a name of the card-type table,
// CardTypes.h), its UID and its memory in 16-byte rows. The behaviour of each technology lives
// in sim/src/cards/; this image is what is placed in a field, read back and stored in files.
//
// MIFARE Classic: one row per block; the last block of every sector holds key A (bytes 0..5),
// access bits (6..8), a user byte (9) and key B (10..15). Sectors 0..31 have 4 blocks, sectors
// 32..39 of a 4K card 16. ISO 15693: 4-byte blocks, four to a row. ISO 14443-B: no memory.
// DESFire: no rows; its applications and files are `desfire`.
struct Card {
  static constexpr std::size_t kBlockSize = 16;
  using Block = std::array<std::uint8_t, kBlockSize>;
  using Key = std::array<std::uint8_t, 6>;

  std::string type = "classic1k";
  std::vector<std::uint8_t> uid;  // Classic 4, 7 or 10 bytes; 14443-B PUPI 4; 15693 8 (as printed, E0h first)
  std::vector<Block> blocks;
  std::optional<DesfireImage> desfire;

  // A MIFARE Classic 1K (64 blocks) or 4K (256 blocks) in transport configuration: zeroed data
  // blocks, both keys of every sector set to `key`, the UID in the manufacturer block.
  static Card classic(std::vector<std::uint8_t> uid, const Key& key);
  static Card classic4k(std::vector<std::uint8_t> uid, const Key& key);
  // An ISO 14443-B card with this PUPI, and an ISO 15693 card (28 blocks of 4 bytes).
  static Card typeB(std::vector<std::uint8_t> pupi);
  static Card iso15693(std::vector<std::uint8_t> uid);
  static const Key& factoryKey();

  bool operator==(const Card&) const = default;
};

}  // namespace tw::sim
