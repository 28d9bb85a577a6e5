#pragma once

#include <cstdint>
#include <vector>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// A Jewel tag (ISO 14443-A without anticollision, its own command set): header bytes 11h 48h,
// a UID of which RID reports the first four bytes, and 120 bytes of memory in 15 blocks of 8
// (address = block * 8 + byte). Block 0 holds the UID and block D is reserved, both read-only;
// block E holds the lock bytes (bit k of 70h locks block k, bit k of 71h block 8 + k) and the
// one-time bytes, which only gain bits. The image keeps the memory in its first 120 bytes.
//
// Commands come as bit-level frames (FrameKind::Bitwise) with their CRC-16/X-25; a frame with
// a wrong CRC, of a length other than nine bytes, or naming another UID gets no answer.
class JewelCard : public CardTechnology {
 public:
  static constexpr std::size_t kMemorySize = 120;
  static constexpr std::uint8_t kHeader0 = 0x11;
  static constexpr std::uint8_t kHeader1 = 0x48;

  // A fresh tag: the UID in block 0, an NDEF capability container E1 10 0E 00 at 08h.
  static Card make(std::vector<std::uint8_t> uid);

  explicit JewelCard(Card& image) : image_(image) {}

  Radio radio() const override { return Radio::Iso14443A; }
  void powerUp() override {}
  std::vector<std::uint8_t> select() override { return image_.uid; }
  CardAnswer transceive(CardFrame frame, FrameKind kind) override;

 private:
  std::uint8_t& at(std::size_t address);
  bool writable(std::size_t block) const;
  CardAnswer command(CardFrame frame);
  CardAnswer write(std::uint8_t address, std::uint8_t data, bool erase);

  Card& image_;
};

}  // namespace tw::sim
