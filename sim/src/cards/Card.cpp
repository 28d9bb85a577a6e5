#include "sim/Card.h"

#include <algorithm>

namespace tw::sim {

Card Card::classic(std::vector<std::uint8_t> uid, const Key& key) {
  Card card;
  card.uid = std::move(uid);
  // Transport configuration: keys A and B equal, access bits FF 07 80, user byte 69.
  constexpr std::array<std::uint8_t, 4> kAccess{0xFF, 0x07, 0x80, 0x69};
  for (std::size_t trailer = 3; trailer < kBlocks; trailer += 4) {
    auto& block = card.blocks[trailer];
    std::copy(key.begin(), key.end(), block.begin());
    std::copy(kAccess.begin(), kAccess.end(), block.begin() + 6);
    std::copy(key.begin(), key.end(), block.begin() + 10);
  }
  // Manufacturer block: the UID, then its check byte where the UID has four bytes.
  auto& first = card.blocks[0];
  const std::size_t n = std::min(card.uid.size(), first.size());
  std::copy_n(card.uid.begin(), n, first.begin());
  if (card.uid.size() == 4) {
    first[4] = static_cast<std::uint8_t>(card.uid[0] ^ card.uid[1] ^ card.uid[2] ^ card.uid[3]);
  }
  return card;
}

const Card::Key& Card::factoryKey() {
  static const Key key{0x5D, 0x2E, 0x91, 0xC7, 0xA0, 0x3F};
  return key;
}

}  // namespace tw::sim
