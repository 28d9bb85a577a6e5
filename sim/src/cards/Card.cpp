#include "sim/Card.h"

#include <algorithm>

namespace tw::sim {

namespace {

Card classicOfBlocks(std::string type, std::vector<std::uint8_t> uid, const Card::Key& key, std::size_t blocks) {
  Card card;
  card.type = std::move(type);
  card.uid = std::move(uid);
  card.blocks.assign(blocks, Card::Block{});
  // Transport configuration: keys A and B equal, access bits FF 07 80, user byte 69.
  constexpr std::array<std::uint8_t, 4> kAccess{0xFF, 0x07, 0x80, 0x69};
  const auto setTrailer = [&](std::size_t trailer) {
    auto& block = card.blocks[trailer];
    std::copy(key.begin(), key.end(), block.begin());
    std::copy(kAccess.begin(), kAccess.end(), block.begin() + 6);
    std::copy(key.begin(), key.end(), block.begin() + 10);
  };
  // Four-block sectors below block 128, sixteen-block sectors above (4K only).
  for (std::size_t trailer = 3; trailer < std::min<std::size_t>(blocks, 128); trailer += 4) setTrailer(trailer);
  for (std::size_t trailer = 128 + 15; trailer < blocks; trailer += 16) setTrailer(trailer);
  // Manufacturer block: the UID, then its check byte where the UID has four bytes.
  auto& first = card.blocks[0];
  const std::size_t n = std::min(card.uid.size(), first.size());
  std::copy_n(card.uid.begin(), n, first.begin());
  if (card.uid.size() == 4) {
    first[4] = static_cast<std::uint8_t>(card.uid[0] ^ card.uid[1] ^ card.uid[2] ^ card.uid[3]);
  }
  return card;
}

}  // namespace

Card Card::classic(std::vector<std::uint8_t> uid, const Key& key) {
  return classicOfBlocks("classic1k", std::move(uid), key, 64);
}

Card Card::classic4k(std::vector<std::uint8_t> uid, const Key& key) {
  return classicOfBlocks("classic4k", std::move(uid), key, 256);
}

Card Card::typeB(std::vector<std::uint8_t> pupi) {
  Card card;
  card.type = "typeb";
  card.uid = std::move(pupi);
  return card;
}

Card Card::iso15693(std::vector<std::uint8_t> uid) {
  Card card;
  card.type = "iso15693";
  card.uid = std::move(uid);
  card.blocks.assign(7, Block{});  // 28 blocks of 4 bytes
  return card;
}

const Card::Key& Card::factoryKey() {
  static const Key key{0x5D, 0x2E, 0x91, 0xC7, 0xA0, 0x3F};
  return key;
}

}  // namespace tw::sim
