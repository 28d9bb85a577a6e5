#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"
#include "sim/src/cards/Iso14443aTarget.h"

namespace tw::sim {

// Why the card refused a memory command after the reader checked its form.
enum class CardRefusal {
  NotLoggedIn,  // no login, or a login to another sector
  Denied,       // the sector's access bits (or the manufacturer block) forbid it
  NotAValue,    // the block is not in value-block format, or the result would overflow
};

struct MemoryResult {
  std::optional<CardRefusal> refusal;
  std::vector<std::uint8_t> data;
  static MemoryResult refused(CardRefusal r) { return {r, {}}; }
};

// MIFARE Classic 1K or 4K: sector logins with key A or B, and the access bits of every sector
// trailer honoured for reading, writing and the value operations, as the card itself does.
class ClassicCard : public CardTechnology {
 public:
  ClassicCard(Card& image, bool fourK);

  Radio radio() const override { return Radio::Iso14443A; }
  void powerUp() override;
  std::vector<std::uint8_t> select() override;
  CardAnswer transceive(CardFrame frame, FrameKind kind) override { return activation_.transceive(frame, kind); }
  ClassicCard* classic() override { return this; }

  std::size_t sectorCount() const { return fourK_ ? 40 : 16; }
  std::size_t blockCount() const { return image_.blocks.size(); }

  // False for a wrong key; any earlier login ends either way.
  bool login(std::size_t sector, bool keyB, const Card::Key& key);
  void logout() { session_.reset(); }

  MemoryResult read(std::size_t block) const;
  MemoryResult write(std::size_t block, std::span<const std::uint8_t, Card::kBlockSize> data);
  // Values are 32-bit two's complement, most significant byte first in commands and answers.
  MemoryResult readValue(std::size_t block) const;
  MemoryResult writeValue(std::size_t block, std::int32_t value);
  MemoryResult addToValue(std::size_t block, std::uint32_t amount, bool increment);  // then transfer
  MemoryResult copyValue(std::size_t source, std::size_t destination);
  // Makes a data block read-only, or freezes a sector trailer, for good.
  MemoryResult lock(std::size_t block);

 private:
  enum class Op { Read, Write, Increment, Decrement };
  struct Session {
    std::size_t sector;
    bool keyB;
  };

  std::size_t sectorOf(std::size_t block) const;
  std::size_t trailerOf(std::size_t sector) const;
  std::size_t groupOf(std::size_t block) const;  // 0..2 data groups, 3 the trailer
  std::optional<unsigned> condition(std::size_t sector, std::size_t group) const;  // C1C2C3, nullopt if corrupt
  void setCondition(std::size_t sector, std::size_t group, unsigned bits);
  // The login that may touch `block`: nullopt (with the refusal) when none may.
  std::optional<CardRefusal> sessionRefusal(std::size_t block) const;
  bool keyBReadable(std::size_t sector) const;
  bool allowed(std::size_t block, Op op) const;
  unsigned trailerRights(std::size_t sector, std::size_t part) const;
  bool may(unsigned rights) const;
  std::optional<std::int32_t> valueOf(std::size_t block) const;
  void storeValue(std::size_t block, std::int32_t value, std::uint8_t address);

  Card& image_;
  bool fourK_;
  Iso14443aTarget activation_;
  std::optional<Session> session_;
};

}  // namespace tw::sim
