#include "sim/src/cards/CardField.h"

#include "sim/CardTypes.h"

namespace tw::sim {

void CardField::place(Card card, ChangeObserver onChange) {
  remove();
  const CardType* type = findCardType(card.type);
  if (type == nullptr) return;
  card.type = type->name;
  card.blocks.resize(type->rows, Card::Block{});
  image_ = std::move(card);
  technology_ = type->behaviour(*image_);
  technology_->powerUp();
  onChange_ = std::move(onChange);
}

void CardField::remove() {
  technology_.reset();
  image_.reset();
  onChange_ = nullptr;
}

void CardField::reportChanges() {
  if (technology_ && technology_->takeChanged() && onChange_) onChange_(*image_);
}

}  // namespace tw::sim
