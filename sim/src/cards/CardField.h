#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "sim/Card.h"
#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

// The card in a reader's field, if any: its image, the technology that answers for it, and
// who wants to hear when its memory changes.
class CardField {
 public:
  using ChangeObserver = std::function<void(const Card&)>;

  // An image of an unknown type is not placed; one with the wrong amount of memory is fitted
  // to its type (missing rows zero).
  void place(Card card, ChangeObserver onChange = {});
  void remove();
  const std::optional<Card>& image() const { return image_; }
  CardTechnology* card() { return technology_.get(); }
  const CardTechnology* card() const { return technology_.get(); }
  // Tells the observer when the last command changed the card's memory.
  void reportChanges();

 private:
  std::optional<Card> image_;
  std::unique_ptr<CardTechnology> technology_;
  ChangeObserver onChange_;
};

}  // namespace tw::sim
