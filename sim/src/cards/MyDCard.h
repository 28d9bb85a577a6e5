#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// A my-d secure memory card of the ISO 15693 kind (it also takes the ISO 14443 Halt): 32
// memory pages of 8 bytes at the two-byte addresses 2000h..201Fh, one image row per page
// (bytes 0..7 the data, 8..9 the access bytes of the last plain write).
//
// The reader reaches it with its own authenticate and card-command codes; the card is told the
// flags' addressing and MAC bits, the UID when addressed, and the command. A card answers a
// command when it is selected, or when the command is addressed to its UID; a halted card
// stays silent until the next select. Everything but Halt and a plain Read needs an
// authentication since the card was last selected or powered, and so does every command that
// asks for a MAC.
class MyDCard : public CardTechnology {
 public:
  static constexpr std::size_t kPages = 32;
  static constexpr std::size_t kPageBytes = 8;
  static constexpr std::uint16_t kFirstPage = 0x2000;
  static constexpr std::size_t kAuthenticationBytes = 12;

  // Card command bytes.
  static constexpr std::uint8_t kRestrictedWrite = 0x00;
  static constexpr std::uint8_t kRead = 0x10;
  static constexpr std::uint8_t kRestrictedWriteReread = 0x20;
  static constexpr std::uint8_t kWrite = 0x30;
  static constexpr std::uint8_t kHalt = 0x50;
  static constexpr std::uint8_t kWriteByte = 0x90;
  static constexpr std::uint8_t kWriteReread = 0xB0;

  // What the card does with a request: stays silent, refuses it, or answers these bytes.
  struct Answer {
    enum class Kind { Silent, Refused, Data };
    Kind kind = Kind::Silent;
    std::vector<std::uint8_t> bytes;
  };

  // A fresh card: page 2000h holds "my-d", the others zero.
  static Card makeImage(std::vector<std::uint8_t> uid);

  explicit MyDCard(Card& image) : image_(image) {}

  Radio radio() const override { return Radio::Iso15693; }
  void powerUp() override;
  std::vector<std::uint8_t> select() override;
  // The card takes no raw frames.
  CardAnswer transceive(CardFrame, FrameKind) override { return std::nullopt; }
  MyDCard* myd() override { return this; }

  // `uid`: the addressed UID, or empty for the selected card. `data`: key page, key index,
  // counter page (2), diversification data (8).
  Answer authenticate(std::span<const std::uint8_t> uid, std::span<const std::uint8_t> data);
  Answer command(std::span<const std::uint8_t> uid, bool mac, std::uint8_t code, std::uint16_t address,
                 std::span<const std::uint8_t> data);

 private:
  bool hears(std::span<const std::uint8_t> uid) const;
  Card::Block* page(std::uint16_t address);
  Answer write(Card::Block& row, bool mac, bool restricted, bool reread, std::span<const std::uint8_t> data);

  Card& image_;
  bool selected_ = false;
  bool halted_ = false;
  bool authenticated_ = false;
};

}  // namespace tw::sim
