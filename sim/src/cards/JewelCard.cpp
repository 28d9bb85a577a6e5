/*
 * Simulates a Jewel tag on a Card image whose rows of Card::kBlockSize bytes hold the 120 memory
 * bytes in address order. transceive answers REQA or WUPA short frames with the ATQA and passes
 * bit-level frames to command. command checks the frame's length and CRC and answers RID; for
 * every other command it first checks the echoed UID, then reads through at() or writes through
 * write(). write consults writable(), which reads the lock bytes 70h and 71h from the image
 * itself, so a lock bit set by a write applies to the very next write.
 */
#include "sim/src/cards/JewelCard.h"

#include <algorithm>

#include "sim/src/cards/Crc16.h"

namespace tw::sim {

namespace {

constexpr std::uint8_t kReqa = 0x26;
constexpr std::uint8_t kWupa = 0x52;
constexpr std::uint8_t kRid = 0x78;
constexpr std::uint8_t kReadAll = 0x00;
constexpr std::uint8_t kRead = 0x01;
constexpr std::uint8_t kWriteErase = 0x53;
constexpr std::uint8_t kWriteNoErase = 0x1A;

constexpr std::size_t kFrameSize = 9;  // command, address, data, UID 0..3, CRC
constexpr std::size_t kUidEcho = 3;    // where the UID starts in a frame
constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kUidBlock = 0x0;
constexpr std::size_t kReservedBlock = 0xD;
constexpr std::size_t kLockBlock = 0xE;
constexpr std::size_t kLock0 = 0x70;
constexpr std::size_t kLock1 = 0x71;

}  // namespace

Card JewelCard::make(std::vector<std::uint8_t> uid) {
  Card card;
  card.type = "jewel";
  card.uid = std::move(uid);
  card.blocks.assign(8, Card::Block{});  // 128 bytes hold the 120
  // At most seven UID bytes are copied into block 0.
  std::copy_n(card.uid.begin(), std::min<std::size_t>(card.uid.size(), 7), card.blocks[0].begin());
  constexpr std::uint8_t kCapabilities[] = {0xE1, 0x10, 0x0E, 0x00};
  // Image row 0 also covers addresses 08h and up, so offset 8 is address 08h, the first byte of
  // Jewel block 1.
  std::copy(std::begin(kCapabilities), std::end(kCapabilities), card.blocks[0].begin() + 8);
  return card;
}

std::uint8_t& JewelCard::at(std::size_t address) {
  // The image rows are filled in plain address order, independent of the 8-byte Jewel block size
  // used by the command set.
  return image_.blocks[address / Card::kBlockSize][address % Card::kBlockSize];
}

bool JewelCard::writable(std::size_t block) const {
  if (block == kUidBlock || block == kReservedBlock) return false;
  // A block k below 8 is locked by bit k of byte 70h, and block 8 + k by bit k of 71h. For
  // example, block 0Ah checks bit 2 of 71h.
  const std::uint8_t lock = block < 8 ? image_.blocks[kLock0 / Card::kBlockSize][kLock0 % Card::kBlockSize]
                                      : image_.blocks[kLock1 / Card::kBlockSize][kLock1 % Card::kBlockSize];
  return ((lock >> (block % 8)) & 1u) == 0;
}

CardAnswer JewelCard::write(std::uint8_t address, std::uint8_t data, bool erase) {
  const std::size_t block = address / kBlockSize;
  // Writes out of range or to a locked block get no answer at all rather than an error.
  if (address >= kMemorySize || !writable(block)) return std::nullopt;
  // Lock and one-time bytes only ever gain bits.
  if (block == kLockBlock && erase) return std::nullopt;
  std::uint8_t& cell = at(address);
  // Write-erase stores the byte, while write-no-erase ORs it in: a cell holding 0Fh written with
  // 30h becomes 3Fh.
  const auto value = static_cast<std::uint8_t>(erase ? data : (cell | data));
  // The image is marked changed only when the stored byte really changes.
  if (value != cell) {
    cell = value;
    markChanged();
  }
  // The answer is the address and the byte now stored, with the CRC appended.
  return withCrc16X25({address, value});
}

CardAnswer JewelCard::command(CardFrame f) {
  // Every frame, RID included, must be exactly nine bytes ending in a valid CRC-16/X-25.
  if (f.size() != kFrameSize || !endsWithCrc16X25(f)) return std::nullopt;
  const std::uint8_t code = f[0];
  if (code == kRid) {
    std::vector<std::uint8_t> answer{kHeader0, kHeader1};
    // A UID shorter than four bytes is padded with zeros in the RID answer. Such a tag then
    // answers no other command, because the echo check below needs four real UID bytes.
    for (std::size_t i = 0; i < 4; ++i) answer.push_back(i < image_.uid.size() ? image_.uid[i] : 0x00);
    return withCrc16X25(std::move(answer));
  }
  // Every other command names the tag by the four UID bytes RID reports.
  for (std::size_t i = 0; i < 4; ++i) {
    if (i >= image_.uid.size() || f[kUidEcho + i] != image_.uid[i]) return std::nullopt;
  }
  const std::uint8_t address = f[1];
  switch (code) {
    case kReadAll: {
      std::vector<std::uint8_t> answer{kHeader0, kHeader1};
      // Read-all returns the two header bytes and then all 120 memory bytes, from address 00h
      // through 77h.
      for (std::size_t a = 0; a < kMemorySize; ++a) answer.push_back(at(a));
      return withCrc16X25(std::move(answer));
    }
    case kRead:
      if (address >= kMemorySize) return std::nullopt;
      return withCrc16X25({address, at(address)});
    // The data byte is frame byte 2, after the command and the address.
    case kWriteErase: return write(address, f[2], true);
    case kWriteNoErase: return write(address, f[2], false);
    default: return std::nullopt;
  }
}

CardAnswer JewelCard::transceive(CardFrame f, FrameKind kind) {
  if (kind == FrameKind::Short) {
    // No anticollision bit in the ATQA: the host goes on with RID.
    if (f.size() == 1 && (f[0] == kReqa || f[0] == kWupa)) return std::vector<std::uint8_t>{0x00, 0x0C};
    return std::nullopt;
  }
  // Bit-level frames carry the Jewel commands, and any other frame kind gets no answer.
  if (kind == FrameKind::Bitwise) return command(f);
  return std::nullopt;
}

}  // namespace tw::sim
