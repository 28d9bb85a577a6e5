#pragma once

#include <cstdint>
#include <vector>

#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// The ISO 14443-A activation every card of that air interface shares: REQA/WUPA and ATQA,
// cascaded anticollision and select with the SAK, HLTA, and the ISO 14443-4 entry (RATS and
// ATS, PPS, DESELECT).
class Iso14443aTarget {
 public:
  Iso14443aTarget(std::vector<std::uint8_t> uid, std::uint8_t atqaLow, std::uint8_t sak,
                  std::vector<std::uint8_t> ats);

  void powerUp() { state_ = State::Idle; }
  void selectDirectly() { state_ = State::Active; }
  bool halted() const { return state_ == State::Halted; }
  CardAnswer transceive(CardFrame frame, FrameKind kind);

 private:
  enum class State { Idle, Ready, Active, Protocol, Halted };
  CardAnswer anticollision(CardFrame frame);
  std::vector<std::uint8_t> cascadeLevel(std::size_t level) const;  // 4 bytes, then BCC

  std::vector<std::uint8_t> uid_;
  std::vector<std::uint8_t> atqa_;
  std::uint8_t sak_;
  std::vector<std::uint8_t> ats_;
  State state_ = State::Idle;
};

}  // namespace tw::sim
