#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tw::sim {

class ClassicCard;
class MyDCard;

using CardFrame = std::span<const std::uint8_t>;
// The card's answer to one frame; nullopt when it stays silent.
using CardAnswer = std::optional<std::vector<std::uint8_t>>;

// The air interfaces a reader's radio may speak; a card speaks one of them.
enum class Radio : unsigned { Iso14443A = 1, Iso14443B = 2, Iso15693 = 4 };

// How a frame travels to the card. The reader adds and checks the CRCs; a short frame is the
// 7-bit frame of REQA and WUPA. A bitwise frame is the host's own bytes as they went on the
// air one by one (the first in 7 bits), its CRC included.
enum class FrameKind { Short, Standard, Vicinity, Bitwise };

// The behaviour of one card technology over a card image it does not own. The reader
// firmware reaches it through its own commands (select, login, blocks) and through
// "transfer data", which carries raw card frames.
class CardTechnology {
 public:
  virtual ~CardTechnology() = default;

  virtual Radio radio() const = 0;
  // The card enters the field or the field comes up: it starts from its idle state.
  virtual void powerUp() = 0;
  // The reader's own select (it wakes a halted card); the UID it reports.
  virtual std::vector<std::uint8_t> select() = 0;
  virtual CardAnswer transceive(CardFrame frame, FrameKind kind) = 0;
  // The MIFARE Classic memory commands; nullptr for cards without one.
  virtual ClassicCard* classic() { return nullptr; }
  // The my-d secure memory commands; nullptr for other cards.
  virtual MyDCard* myd() { return nullptr; }
  // Moves a card's own clock on (a logging card); false for cards without one.
  virtual bool advanceClock(std::uint32_t /*seconds*/) { return false; }

  // True once after the card's memory changed, so that a stored copy can follow it.
  bool takeChanged() {
    const bool was = changed_;
    changed_ = false;
    return was;
  }

 protected:
  void markChanged() { changed_ = true; }

 private:
  bool changed_ = false;
};

}  // namespace tw::sim
