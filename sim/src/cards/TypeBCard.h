#pragma once

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// An ISO 14443-B card: REQB/WUPB and ATQB, ATTRIB, HLTB and the ISO 14443-4 DESELECT.
class TypeBCard : public CardTechnology {
 public:
  explicit TypeBCard(Card& image) : image_(image) {}

  Radio radio() const override { return Radio::Iso14443B; }
  void powerUp() override { state_ = State::Idle; }
  std::vector<std::uint8_t> select() override;
  CardAnswer transceive(CardFrame frame, FrameKind kind) override;

 private:
  enum class State { Idle, Ready, Active, Halted };
  std::vector<std::uint8_t> atqb() const;
  bool isPupi(CardFrame bytes) const;

  Card& image_;
  State state_ = State::Idle;
};

}  // namespace tw::sim
