#include "sim/CardTypes.h"

#include <array>

#include "sim/src/cards/ClassicCard.h"
#include "sim/src/cards/DesfireCard.h"
#include "sim/src/cards/Iso15693Card.h"
#include "sim/src/cards/JewelCard.h"
#include "sim/src/cards/MyDCard.h"
#include "sim/src/cards/TypeBCard.h"
#include "sim/src/cards/WiegandAdminCard.h"

namespace tw::sim {

namespace {

Card makeClassic1k(std::vector<std::uint8_t> uid) { return Card::classic(std::move(uid), Card::factoryKey()); }
Card makeClassic4k(std::vector<std::uint8_t> uid) { return Card::classic4k(std::move(uid), Card::factoryKey()); }

std::unique_ptr<CardTechnology> classic1k(Card& image) { return std::make_unique<ClassicCard>(image, false); }
std::unique_ptr<CardTechnology> classic4k(Card& image) { return std::make_unique<ClassicCard>(image, true); }
std::unique_ptr<CardTechnology> typeB(Card& image) { return std::make_unique<TypeBCard>(image); }
std::unique_ptr<CardTechnology> iso15693(Card& image) { return std::make_unique<Iso15693Card>(image); }
std::unique_ptr<CardTechnology> jewel(Card& image) { return std::make_unique<JewelCard>(image); }
std::unique_ptr<CardTechnology> myd(Card& image) { return std::make_unique<MyDCard>(image); }
std::unique_ptr<CardTechnology> desfire(Card& image) { return std::make_unique<DesfireCard>(image); }

const std::vector<CardType>& table() {
  static const std::vector<CardType> types{
      {"classic1k", "MIFARE Classic 1K", {4, 7, 10}, {0x04, 0xA1, 0xB2, 0xC3}, 64, makeClassic1k, classic1k},
      {"classic4k", "MIFARE Classic 4K", {4, 7, 10}, {0x04, 0xD4, 0xE5, 0xF6}, 256, makeClassic4k, classic4k},
      {"typeb", "ISO 14443-B", {4}, {0x82, 0x0D, 0xE1, 0x74}, 0, Card::typeB, typeB},
      {"iso15693", "ISO 15693", {8}, {0xE0, 0x04, 0x01, 0x50, 0x12, 0x34, 0x56, 0x78}, 7, Card::iso15693, iso15693},
      {"wiegand", "Wiegand administration card", {4, 7, 10}, {0x04, 0x57, 0x1E, 0x6A}, 64, WiegandAdminCard::make, classic1k},
      {"jewel", "Jewel", {4, 7}, {0x01, 0x02, 0x03, 0x04}, 8, JewelCard::make, jewel},
      {"myd", "my-d secure memory", {8}, {0xE0, 0x05, 0x10, 0x11, 0x22, 0x33, 0x44, 0x55}, MyDCard::kPages, MyDCard::makeImage, myd},
      {"desfire", "MIFARE DESFire", {7}, {0x04, 0x5A, 0x3C, 0x11, 0x22, 0x33, 0x80}, 0, DesfireCard::makeImage, desfire},
  };
  return types;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    for (char c : text.substr(i, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
      else if (lower(c) >= 'a' && lower(c) <= 'f') value |= static_cast<unsigned>(lower(c) - 'a' + 10);
      else return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

std::string sizesText(const CardType& type) {
  std::string text;
  for (std::size_t i = 0; i < type.uidSizes.size(); ++i) {
    if (i > 0) text += i + 1 == type.uidSizes.size() ? " or " : ", ";
    text += std::to_string(type.uidSizes[i] * 2);
  }
  return text;
}

}  // namespace

std::span<const CardType> cardTypes() { return table(); }

const CardType* findCardType(std::string_view name) {
  for (const auto& type : table()) {
    if (sameIgnoringCase(type.name, name)) return &type;
  }
  return nullptr;
}

std::string cardUidText(const Card& card) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : card.uid) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

std::string cardTypeNames() {
  std::string names;
  for (const auto& type : table()) names += std::string(type.name) + ", ";
  return names + "none";
}

CardSpec parseCardSpec(std::string_view text) {
  CardSpec spec;
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  if (colon == std::string_view::npos && sameIgnoringCase(name, "none")) {
    spec.valid = true;
    return spec;
  }
  const CardType* type = findCardType(name);
  std::optional<std::vector<std::uint8_t>> uid;
  if (type == nullptr && colon == std::string_view::npos) {
    // A bare UID is a MIFARE Classic 1K card, as it always was.
    type = &table().front();
    uid = hexBytes(text);
    if (!uid) {
      spec.error = "\"" + std::string(text) + "\" is no card type (" + cardTypeNames() + ") and no UID";
      return spec;
    }
  } else if (type == nullptr) {
    spec.error = "\"" + std::string(name) + "\" is no card type (" + cardTypeNames() + ")";
    return spec;
  } else if (colon != std::string_view::npos) {
    uid = hexBytes(text.substr(colon + 1));
    if (!uid) {
      spec.error = "the UID of a " + std::string(type->name) + " card is " + sizesText(*type) + " hex digits";
      return spec;
    }
  }
  if (!uid) uid = type->defaultUid;
  bool sizeFits = false;
  for (std::size_t size : type->uidSizes) sizeFits = sizeFits || size == uid->size();
  if (!sizeFits) {
    spec.error = "the UID of a " + std::string(type->name) + " card is " + sizesText(*type) + " hex digits";
    return spec;
  }
  spec.card = type->make(std::move(*uid));
  spec.valid = true;
  return spec;
}

}  // namespace tw::sim
