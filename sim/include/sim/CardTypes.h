// The card types the simulator can put in a field, and the "TYPE[:UID]" card spec that
// tagwright-sim, tagwright --simulate and tagwright-cli --simulate share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Card.h"

namespace tw::sim {

class CardTechnology;

// One row per card type: a new type is one more row (cards/CardTypes.cpp).
struct CardType {
  std::string_view name;             // as typed after --card, lower case
  std::string_view title;            // for menus ("MIFARE Classic 1K")
  std::vector<std::size_t> uidSizes; // accepted UID lengths in bytes
  std::vector<std::uint8_t> defaultUid;
  std::size_t rows;                  // memory rows of a valid image
  Card (*make)(std::vector<std::uint8_t> uid);
  std::unique_ptr<CardTechnology> (*behaviour)(Card& image);
  // Set for a type whose "TYPE:ARGUMENT" names a file to load the card from instead of a UID;
  // nullopt with `error` when it cannot.
  std::optional<Card> (*load)(std::string_view argument, std::string& error) = nullptr;
};

std::span<const CardType> cardTypes();
const CardType* findCardType(std::string_view name);  // case ignored

// "TYPE", "TYPE:UID", a bare UID (a MIFARE Classic 1K) or "none"; "TYPE:FILE" for a type that
// loads its card from a file ("ksw:FILE").
struct CardSpec {
  bool valid = false;
  std::optional<Card> card;  // nullopt: no card ("none")
  std::string error;         // why the text is no card spec
};
CardSpec parseCardSpec(std::string_view text);

// The UID as upper-case hex digits.
std::string cardUidText(const Card& card);

// The names of the card-type table and "none", for help texts: "classic1k, classic4k, ...".
std::string cardTypeNames();

}  // namespace tw::sim
