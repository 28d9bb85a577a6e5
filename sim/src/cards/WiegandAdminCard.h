#pragma once

#include <cstdint>
#include <vector>

#include "sim/Card.h"

namespace tw::sim {

// A MIFARE Classic 1K that holds a Wiegand administration card in sector 1 (blocks 4..6): the
// header (A5 A5 A5, update settings with both records, layout version 1), a user record and
// an administration record, each key followed by its CRC-16/X-25. Its sectors keep the
// transport key, which is the Wiegand page's first login key, so that the page's defaults read
// the card at once. It behaves as any classic1k card.
class WiegandAdminCard {
 public:
  static constexpr std::size_t kSector = 1;

  static Card make(std::vector<std::uint8_t> uid);
};

}  // namespace tw::sim
