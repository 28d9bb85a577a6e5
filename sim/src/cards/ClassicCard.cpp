#include "sim/src/cards/ClassicCard.h"

#include <algorithm>
#include <array>
#include <limits>

namespace tw::sim {

namespace {

// Rights as key masks.
constexpr unsigned kNone = 0;
constexpr unsigned kA = 1;
constexpr unsigned kB = 2;
constexpr unsigned kAB = kA | kB;

// Data blocks, indexed by C1C2C3: read, write, increment, decrement/transfer/restore.
constexpr std::array<std::array<unsigned, 4>, 8> kDataRights{{
    {kAB, kAB, kAB, kAB},     // 000 transport
    {kAB, kNone, kNone, kAB}, // 001 value, debit only
    {kAB, kNone, kNone, kNone},  // 010 read-only
    {kB, kB, kNone, kNone},   // 011 key B only
    {kAB, kB, kNone, kNone},  // 100 read/write
    {kB, kNone, kNone, kNone},   // 101 read, key B only
    {kAB, kB, kB, kAB},       // 110 value block
    {kNone, kNone, kNone, kNone},  // 111 locked
}};

// Sector trailers, indexed by C1C2C3: key A write, access bits read, access bits write, key B
// read, key B write. Key A never reads back.
enum TrailerPart { kKeyAWrite, kAccessRead, kAccessWrite, kKeyBRead, kKeyBWrite };
constexpr std::array<std::array<unsigned, 5>, 8> kTrailerRights{{
    {kA, kA, kNone, kA, kA},        // 000
    {kA, kA, kA, kA, kA},           // 001 transport
    {kNone, kA, kNone, kA, kNone},  // 010
    {kB, kAB, kB, kNone, kB},       // 011
    {kB, kAB, kNone, kNone, kB},    // 100
    {kNone, kAB, kB, kNone, kNone}, // 101
    {kNone, kAB, kNone, kNone, kNone},  // 110
    {kNone, kAB, kNone, kNone, kNone},  // 111
}};

constexpr unsigned kReadOnlyData = 0b010;
constexpr unsigned kFrozenTrailer = 0b110;
constexpr std::size_t kTrailerGroup = 3;

std::vector<std::uint8_t> bigEndian(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

std::uint32_t littleEndianAt(const Card::Block& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::vector<std::uint8_t> atsOf() { return {0x05, 0x78, 0x80, 0x70, 0x02}; }

}  // namespace

ClassicCard::ClassicCard(Card& image, bool fourK)
    : image_(image),
      fourK_(fourK),
      activation_(image.uid, fourK ? 0x02 : 0x04, fourK ? 0x18 : 0x08, atsOf()) {}

void ClassicCard::powerUp() {
  session_.reset();
  activation_.powerUp();
}

std::vector<std::uint8_t> ClassicCard::select() {
  session_.reset();
  activation_.selectDirectly();
  return image_.uid;
}

std::size_t ClassicCard::sectorOf(std::size_t block) const { return block < 128 ? block / 4 : 32 + (block - 128) / 16; }

std::size_t ClassicCard::trailerOf(std::size_t sector) const {
  return sector < 32 ? sector * 4 + 3 : 128 + (sector - 32) * 16 + 15;
}

std::size_t ClassicCard::groupOf(std::size_t block) const {
  if (block < 128) return block % 4;
  const std::size_t offset = (block - 128) % 16;
  return offset == 15 ? kTrailerGroup : offset / 5;
}

std::optional<unsigned> ClassicCard::condition(std::size_t sector, std::size_t group) const {
  const auto& t = image_.blocks[trailerOf(sector)];
  const unsigned c1 = (t[7] >> (4 + group)) & 1u;
  const unsigned c2 = (t[8] >> group) & 1u;
  const unsigned c3 = (t[8] >> (4 + group)) & 1u;
  // A trailer whose two copies of the bits disagree leaves its sector unusable.
  for (std::size_t g = 0; g < 4; ++g) {
    if ((((t[7] >> (4 + g)) ^ (t[6] >> g)) & 1u) == 0 || (((t[8] >> g) ^ (t[6] >> (4 + g))) & 1u) == 0 ||
        (((t[8] >> (4 + g)) ^ (t[7] >> g)) & 1u) == 0) {
      return std::nullopt;
    }
  }
  return c1 << 2 | c2 << 1 | c3;
}

void ClassicCard::setCondition(std::size_t sector, std::size_t group, unsigned bits) {
  auto& t = image_.blocks[trailerOf(sector)];
  const auto set = [](std::uint8_t& byte, std::size_t bit, unsigned value) {
    byte = static_cast<std::uint8_t>(value != 0 ? byte | (1u << bit) : byte & ~(1u << bit));
  };
  const unsigned c1 = (bits >> 2) & 1u;
  const unsigned c2 = (bits >> 1) & 1u;
  const unsigned c3 = bits & 1u;
  set(t[7], 4 + group, c1);
  set(t[6], group, c1 ^ 1u);
  set(t[8], group, c2);
  set(t[6], 4 + group, c2 ^ 1u);
  set(t[8], 4 + group, c3);
  set(t[7], group, c3 ^ 1u);
}

bool ClassicCard::login(std::size_t sector, bool keyB, const Card::Key& key) {
  session_.reset();
  const auto& t = image_.blocks[trailerOf(sector)];
  if (!std::equal(key.begin(), key.end(), t.begin() + (keyB ? 10 : 0))) return false;
  session_ = Session{sector, keyB};
  return true;
}

std::optional<CardRefusal> ClassicCard::sessionRefusal(std::size_t block) const {
  if (!session_ || session_->sector != sectorOf(block)) return CardRefusal::NotLoggedIn;
  return std::nullopt;
}

bool ClassicCard::keyBReadable(std::size_t sector) const {
  const auto c = condition(sector, kTrailerGroup);
  return c && (kTrailerRights[*c][kKeyBRead] & kA) != 0;
}

bool ClassicCard::may(unsigned rights) const {
  if (!session_) return false;
  // While key B can be read it is data, not a key: a key B login may then touch nothing.
  if (session_->keyB && keyBReadable(session_->sector)) return false;
  return (rights & (session_->keyB ? kB : kA)) != 0;
}

bool ClassicCard::allowed(std::size_t block, Op op) const {
  const auto c = condition(sectorOf(block), groupOf(block));
  if (!c) return false;
  return may(kDataRights[*c][static_cast<std::size_t>(op)]);
}

unsigned ClassicCard::trailerRights(std::size_t sector, std::size_t part) const {
  const auto c = condition(sector, kTrailerGroup);
  return c ? kTrailerRights[*c][part] : kNone;
}

MemoryResult ClassicCard::read(std::size_t block) const {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  const std::size_t sector = sectorOf(block);
  auto bytes = image_.blocks[block];
  if (groupOf(block) != kTrailerGroup) {
    if (!allowed(block, Op::Read)) return MemoryResult::refused(CardRefusal::Denied);
    return {std::nullopt, {bytes.begin(), bytes.end()}};
  }
  if (!may(trailerRights(sector, kAccessRead))) return MemoryResult::refused(CardRefusal::Denied);
  // Key A never reads back; key B only where the access bits let it.
  std::fill_n(bytes.begin(), 6, std::uint8_t{0});
  if (!may(trailerRights(sector, kKeyBRead))) std::fill_n(bytes.begin() + 10, 6, std::uint8_t{0});
  return {std::nullopt, {bytes.begin(), bytes.end()}};
}

MemoryResult ClassicCard::write(std::size_t block, std::span<const std::uint8_t, Card::kBlockSize> data) {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  if (block == 0) return MemoryResult::refused(CardRefusal::Denied);  // the manufacturer block
  auto& stored = image_.blocks[block];
  if (groupOf(block) != kTrailerGroup) {
    if (!allowed(block, Op::Write)) return MemoryResult::refused(CardRefusal::Denied);
    std::copy(data.begin(), data.end(), stored.begin());
    markChanged();
    return {std::nullopt, {data.begin(), data.end()}};
  }
  // A trailer write changes only the parts the present access bits let this key write.
  const std::size_t sector = sectorOf(block);
  const bool keyA = may(trailerRights(sector, kKeyAWrite));
  const bool access = may(trailerRights(sector, kAccessWrite));
  const bool keyB = may(trailerRights(sector, kKeyBWrite));
  if (!keyA && !access && !keyB) return MemoryResult::refused(CardRefusal::Denied);
  if (keyA) std::copy_n(data.begin(), 6, stored.begin());
  if (access) std::copy_n(data.begin() + 6, 4, stored.begin() + 6);
  if (keyB) std::copy_n(data.begin() + 10, 6, stored.begin() + 10);
  markChanged();
  // The answer is the trailer as it now reads back.
  auto answer = stored;
  std::fill_n(answer.begin(), 6, std::uint8_t{0});
  if (!may(trailerRights(sector, kKeyBRead))) std::fill_n(answer.begin() + 10, 6, std::uint8_t{0});
  return {std::nullopt, {answer.begin(), answer.end()}};
}

std::optional<std::int32_t> ClassicCard::valueOf(std::size_t block) const {
  const auto& b = image_.blocks[block];
  const std::uint32_t v = littleEndianAt(b, 0);
  if (littleEndianAt(b, 4) != ~v || littleEndianAt(b, 8) != v) return std::nullopt;
  if (b[12] != b[14] || b[13] != b[15] || static_cast<std::uint8_t>(~b[12]) != b[13]) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

void ClassicCard::storeValue(std::size_t block, std::int32_t value, std::uint8_t address) {
  auto& b = image_.blocks[block];
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(v >> (8 * i));
    b[i] = byte;
    b[4 + i] = static_cast<std::uint8_t>(~byte);
    b[8 + i] = byte;
  }
  b[12] = address;
  b[13] = static_cast<std::uint8_t>(~address);
  b[14] = address;
  b[15] = static_cast<std::uint8_t>(~address);
  markChanged();
}

MemoryResult ClassicCard::readValue(std::size_t block) const {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  if (groupOf(block) == kTrailerGroup || !allowed(block, Op::Read)) return MemoryResult::refused(CardRefusal::Denied);
  const auto value = valueOf(block);
  if (!value) return MemoryResult::refused(CardRefusal::NotAValue);
  return {std::nullopt, bigEndian(*value)};
}

MemoryResult ClassicCard::writeValue(std::size_t block, std::int32_t value) {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  if (block == 0 || groupOf(block) == kTrailerGroup || !allowed(block, Op::Write)) {
    return MemoryResult::refused(CardRefusal::Denied);
  }
  storeValue(block, value, static_cast<std::uint8_t>(block));
  return {std::nullopt, bigEndian(value)};
}

MemoryResult ClassicCard::addToValue(std::size_t block, std::uint32_t amount, bool increment) {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  const Op op = increment ? Op::Increment : Op::Decrement;
  const std::int64_t delta = increment ? std::int64_t{amount} : -std::int64_t{amount};
  // The result goes back into the same block: that is a transfer, which needs the decrement right.
  if (block == 0 || groupOf(block) == kTrailerGroup || !allowed(block, op) || !allowed(block, Op::Decrement)) {
    return MemoryResult::refused(CardRefusal::Denied);
  }
  const auto value = valueOf(block);
  if (!value) return MemoryResult::refused(CardRefusal::NotAValue);
  const std::int64_t result = static_cast<std::int64_t>(*value) + delta;
  if (result < std::numeric_limits<std::int32_t>::min() || result > std::numeric_limits<std::int32_t>::max()) {
    return MemoryResult::refused(CardRefusal::NotAValue);
  }
  storeValue(block, static_cast<std::int32_t>(result), image_.blocks[block][12]);
  return {std::nullopt, bigEndian(static_cast<std::int32_t>(result))};
}

MemoryResult ClassicCard::copyValue(std::size_t source, std::size_t destination) {
  if (auto r = sessionRefusal(source)) return MemoryResult::refused(*r);
  if (auto r = sessionRefusal(destination)) return MemoryResult::refused(*r);
  // Restore reads the source into the transfer buffer; transfer writes the destination.
  if (source == 0 || destination == 0 || groupOf(source) == kTrailerGroup || groupOf(destination) == kTrailerGroup ||
      !allowed(source, Op::Decrement) || !allowed(destination, Op::Decrement)) {
    return MemoryResult::refused(CardRefusal::Denied);
  }
  const auto value = valueOf(source);
  if (!value) return MemoryResult::refused(CardRefusal::NotAValue);
  // The transfer buffer holds the whole source block, address byte included.
  storeValue(destination, *value, image_.blocks[source][12]);
  return {std::nullopt, bigEndian(*value)};
}

MemoryResult ClassicCard::lock(std::size_t block) {
  if (auto r = sessionRefusal(block)) return MemoryResult::refused(*r);
  const std::size_t sector = sectorOf(block);
  const auto trailer = condition(sector, kTrailerGroup);
  if (block == 0 || !trailer || !may(kTrailerRights[*trailer][kAccessWrite])) {
    return MemoryResult::refused(CardRefusal::Denied);
  }
  if (groupOf(block) == kTrailerGroup) {
    setCondition(sector, kTrailerGroup, kFrozenTrailer);
  } else {
    setCondition(sector, groupOf(block), kReadOnlyData);
    // The access bits themselves become unwritable, so that the lock cannot be undone; the
    // keys keep the rights they had.
    static constexpr std::array<unsigned, 8> kWithoutAccessWrite{0b000, 0b000, 0b010, 0b100, 0b100, 0b110, 0b110, 0b111};
    setCondition(sector, kTrailerGroup, kWithoutAccessWrite[*trailer]);
  }
  markChanged();
  return {std::nullopt, {0x00}};
}

}  // namespace tw::sim
