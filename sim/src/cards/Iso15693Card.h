#pragma once

#include "sim/Card.h"
#include "sim/src/cards/Iso15693Tag.h"

namespace tw::sim {

// An ISO 15693 vicinity card with 28 blocks of 4 bytes, none locked: inventory with AFI and
// mask, stay quiet, select, reset to ready, read and write single block, get system
// information (DSFID, AFI and memory size; no IC reference).
class Iso15693Card : public Iso15693Tag {
 public:
  static constexpr std::size_t kBlocks = 28;

  explicit Iso15693Card(Card& image) : Iso15693Tag(image, kBlocks) {}

 protected:
  SystemInformation systemInformation() override { return {.dsfidAndAfi = true, .icReference = std::nullopt}; }
};

}  // namespace tw::sim
