#include "sim/src/cards/WiegandAdminCard.h"

namespace tw::sim {

namespace {

// The CRCs are those of the keys below (CRC-16/X-25, low byte first).
constexpr Card::Block kHeader{0xA5, 0xA5, 0xA5, 0x15, 0x01};
// Key A1B2C3D4E5F6, key B, sector 05, block 01, 26 bits from bit 08, beep on, HID data.
constexpr Card::Block kUserRecord{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x88, 0xCC,
                                  0x02, 0x05, 0x01, 0x1A, 0x08, 0x00, 0x02, 0x00};
// Key 112233445566, key A, sector 01.
constexpr Card::Block kAdministrationRecord{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x5A, 0x60, 0x01, 0x01};

}  // namespace

Card WiegandAdminCard::make(std::vector<std::uint8_t> uid) {
  Card card = Card::classic(std::move(uid), Card::factoryKey());
  card.type = "wiegand";
  const std::size_t first = kSector * 4;
  card.blocks[first] = kHeader;
  card.blocks[first + 1] = kUserRecord;
  card.blocks[first + 2] = kAdministrationRecord;
  return card;
}

}  // namespace tw::sim
