/*
 * Answers page commands on a card image whose rows are pages, keeping selected, halted and
 * authenticated flags that select, halt and authenticate set and powerUp clears. Each request
 * names the card either by a UID or, with an empty UID, by its selected state, which hears checks.
 * authenticate accepts any request of the right length whose key page is not 00h, and from then on
 * opens every command; without it only a plain read gets through. Answers come in three kinds:
 * silent for a card that is not addressed, refused for a rejected request, and data.
 */
#include "sim/src/cards/MyDCard.h"

#include <algorithm>
#include <array>

namespace tw::sim {

namespace {

using Answer = MyDCard::Answer;

Answer silent() { return {Answer::Kind::Silent, {}}; }
Answer refused() { return {Answer::Kind::Refused, {}}; }
Answer data(std::vector<std::uint8_t> bytes) { return {Answer::Kind::Data, std::move(bytes)}; }
// A write's acknowledgement.
Answer done() { return data({0x00}); }

constexpr std::size_t kAccessBytes = 2;
constexpr std::size_t kRestrictedBytes = 4;
// Key page 00h is the UID's page, never a key.
constexpr std::uint8_t kNoKeyPage = 0x00;

}  // namespace

Card MyDCard::makeImage(std::vector<std::uint8_t> uid) {
  Card card;
  card.type = "myd";
  card.uid = std::move(uid);
  card.blocks.assign(kPages, Card::Block{});
  constexpr std::array<std::uint8_t, 4> kSample{'m', 'y', '-', 'd'};
  std::copy(kSample.begin(), kSample.end(), card.blocks[0].begin());
  return card;
}

void MyDCard::powerUp() {
  selected_ = false;
  halted_ = false;
  authenticated_ = false;
}

std::vector<std::uint8_t> MyDCard::select() {
  selected_ = true;
  halted_ = false;
  authenticated_ = false;
  return image_.uid;
}

bool MyDCard::hears(std::span<const std::uint8_t> uid) const {
  // A halted card ignores everything, halt included, until select or powerUp clears the flag.
  if (halted_) return false;
  // An empty UID addresses only the selected card.
  if (uid.empty()) return selected_;
  // A given UID must match the whole image UID, length included.
  return std::equal(uid.begin(), uid.end(), image_.uid.begin(), image_.uid.end());
}

Card::Block* MyDCard::page(std::uint16_t address) {
  // Addresses run from kFirstPage over kPages pages. Any other address gives nullptr, and the
  // caller refuses the request.
  if (address < kFirstPage || address >= kFirstPage + kPages) return nullptr;
  return &image_.blocks[address - kFirstPage];
}

Answer MyDCard::authenticate(std::span<const std::uint8_t> uid, std::span<const std::uint8_t> bytes) {
  if (!hears(uid)) return silent();
  // A wrong length or key page 00h refuses the request and also drops any earlier authentication.
  if (bytes.size() != kAuthenticationBytes || bytes[0] == kNoKeyPage) {
    authenticated_ = false;
    return refused();
  }
  authenticated_ = true;
  return done();
}

Answer MyDCard::command(std::span<const std::uint8_t> uid, bool mac, std::uint8_t code, std::uint16_t address,
                        std::span<const std::uint8_t> bytes) {
  if (!hears(uid)) return silent();
  // Halt needs no authentication, and it leaves the card deaf until it is selected again.
  if (code == kHalt) {
    halted_ = true;
    selected_ = false;
    authenticated_ = false;
    return done();
  }
  const bool plainRead = code == kRead && !mac;
  // Without authentication only a read without a MAC gets through; a read with a MAC needs it too.
  if (!authenticated_ && !plainRead) return refused();
  Card::Block* row = page(address);
  if (row == nullptr) return refused();
  switch (code) {
    case kRead:
      if (!bytes.empty()) return refused();
      // A read answers the page's data bytes, not the access bytes stored after them.
      return data({row->begin(), row->begin() + kPageBytes});
    case kRestrictedWrite:
    case kRestrictedWriteReread:
      return write(*row, mac, true, code == kRestrictedWriteReread, bytes);
    case kWrite:
    case kWriteReread:
      return write(*row, mac, false, code == kWriteReread, bytes);
    case kWriteByte:
      // A byte write takes an offset and a value, with the offset below kPageBytes, and leaves the
      // access bytes untouched.
      if (bytes.size() != 2 || bytes[0] >= kPageBytes) return refused();
      (*row)[bytes[0]] = bytes[1];
      markChanged();
      return done();
    default:
      return refused();
  }
}

// A plain write carries the page's two access bytes after its data; with a MAC the reader
// secures the data instead. A restricted write changes the page's first four bytes and can only
// clear bits.
Answer MyDCard::write(Card::Block& row, bool mac, bool restricted, bool reread, std::span<const std::uint8_t> bytes) {
  const std::size_t length = restricted ? kRestrictedBytes : kPageBytes;
  // A plain write needs the data length plus two access bytes, while a write with a MAC carries
  // the data alone; a restricted write with a MAC is exactly 4 bytes.
  if (bytes.size() != length + (mac ? 0 : kAccessBytes)) return refused();
  for (std::size_t i = 0; i < length; ++i) {
    // A restricted write ANDs the new bytes in, so 0Fh written over 3Ch leaves 0Ch.
    row[i] = restricted ? static_cast<std::uint8_t>(row[i] & bytes[i]) : bytes[i];
  }
  // The access bytes are stored in the row right after the page's data bytes.
  if (!mac) std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(length), kAccessBytes, row.begin() + kPageBytes);
  markChanged();
  // The reread variants answer with the page data as it is now stored.
  if (reread) return data({row.begin(), row.begin() + kPageBytes});
  return done();
}

}  // namespace tw::sim
