#pragma once

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// An ISO 15693 vicinity card with 28 blocks of 4 bytes: inventory, stay quiet, select, reset to
// ready, read and write single block, get system information.
class Iso15693Card : public CardTechnology {
 public:
  static constexpr std::size_t kBlocks = 28;
  static constexpr std::size_t kBlockBytes = 4;

  explicit Iso15693Card(Card& image) : image_(image) {}

  Radio radio() const override { return Radio::Iso15693; }
  void powerUp() override { state_ = State::Ready; }
  std::vector<std::uint8_t> select() override { return image_.uid; }
  CardAnswer transceive(CardFrame frame, FrameKind kind) override;

 private:
  enum class State { Ready, Quiet, Selected };
  std::vector<std::uint8_t> uidOnAir() const;  // least significant byte first
  CardAnswer inventory(std::uint8_t flags, CardFrame params) const;
  std::uint8_t* block(std::size_t index);

  Card& image_;
  State state_ = State::Ready;
};

}  // namespace tw::sim
