/*
 * Implements the helpers declared in the header: block-wise DES chaining with a zero initial
 * vector in both directions, the 4-byte MAC, CRC framing and the session-key split. Each chaining
 * routine handles only whole 8-byte blocks and drops a trailing partial block. The key span goes
 * straight to the block cipher functions. fromHost runs both inverse chainings over one input so
 * the caller can keep whichever result passes its own check.
 */
#include "sim/src/cards/DesfireCrypto.h"

#include <algorithm>

#include "sim/src/cards/Crc16.h"
#include "sim/src/cards/SimDes.h"

namespace tw::sim::desfire {

namespace {

using Block = ::sim::DesBlock;

Block blockAt(std::span<const std::uint8_t> data, std::size_t i) {
  Block b{};
  std::copy_n(data.begin() + static_cast<long>(8 * i), 8, b.begin());
  return b;
}

Block exclusiveOr(Block a, const Block& b) {
  for (std::size_t i = 0; i < 8; ++i) a[i] ^= b[i];
  return a;
}

}  // namespace

Bytes cbcEncrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Bytes out;
  Block previous{};
  for (std::size_t i = 0; i < data.size() / 8; ++i) {
    // Each output block is E(plain XOR previous output) and becomes the next block's chaining
    // value.
    previous = ::sim::desEncryptBlock(key, exclusiveOr(blockAt(data, i), previous));
    out.insert(out.end(), previous.begin(), previous.end());
  }
  return out;
}

Bytes sendMode(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Bytes out;
  Block previous{};
  for (std::size_t i = 0; i < data.size() / 8; ++i) {
    // Same as CBC encryption but with the decipher direction: y = D(plain XOR previous y), so the
    // next block chains on the deciphered output, not on the input.
    previous = ::sim::desDecryptBlock(key, exclusiveOr(blockAt(data, i), previous));
    out.insert(out.end(), previous.begin(), previous.end());
  }
  return out;
}

Bytes cbcDecrypt(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Bytes out;
  Block previous{};
  for (std::size_t i = 0; i < data.size() / 8; ++i) {
    const Block c = blockAt(data, i);
    const Block p = exclusiveOr(::sim::desDecryptBlock(key, c), previous);
    out.insert(out.end(), p.begin(), p.end());
    // Decryption chains on the received ciphertext block, not on the recovered plaintext.
    previous = c;
  }
  return out;
}

std::array<Bytes, 2> fromHost(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  std::array<Bytes, 2> plain;
  Block previous{};
  for (std::size_t i = 0; i < data.size() / 8; ++i) {
    const Block x = blockAt(data, i);
    // Inverts send mode: the host sent y = D(p XOR previous y), so p = E(y) XOR previous y.
    const Block send = exclusiveOr(::sim::desEncryptBlock(key, x), previous);
    // Inverts plain CBC encryption: p = D(y) XOR previous y. Both branches chain on the received
    // block x.
    const Block cbc = exclusiveOr(::sim::desDecryptBlock(key, x), previous);
    plain[0].insert(plain[0].end(), send.begin(), send.end());
    plain[1].insert(plain[1].end(), cbc.begin(), cbc.end());
    previous = x;
  }
  return plain;
}

Bytes mac4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Bytes padded(data.begin(), data.end());
  // Pads to a multiple of 8 and at least one block: 0 bytes become 8 zeros, 5 become 8, 9 become
  // 16.
  padded.resize(std::max<std::size_t>(8, (padded.size() + 7) / 8 * 8), 0x00);
  const Bytes chained = cbcEncrypt(key, padded);
  // Bytes 8 to 4 before the end are the first four bytes of the last cipher block.
  return Bytes(chained.end() - 8, chained.end() - 4);
}

Bytes withCrcPadded(Bytes data, std::span<const std::uint8_t> crcOver) {
  // The CRC covers `crcOver`, which may differ from `data`. For 10 data bytes, the 2 CRC bytes
  // make 12, which are then padded to 16.
  const std::uint16_t crc = crcA(crcOver);
  data.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  data.push_back(static_cast<std::uint8_t>(crc >> 8));
  data.resize((data.size() + 7) / 8 * 8, 0x00);
  return data;
}

// `crc` must point at two readable bytes, low byte first.
bool crcMatches(std::span<const std::uint8_t> over, const std::uint8_t* crc) {
  const std::uint16_t value = crcA(over);
  return crc[0] == (value & 0xFF) && crc[1] == (value >> 8);
}

bool allZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

std::array<std::uint8_t, 8> rotatedLeft(const std::array<std::uint8_t, 8>& b) {
  std::array<std::uint8_t, 8> r{};
  // Each byte takes its right neighbour: 01 02 … 08 becomes 02 … 08 01.
  for (std::size_t i = 0; i < 8; ++i) r[i] = b[(i + 1) % 8];
  return r;
}

std::array<std::uint8_t, 16> sessionKey(const std::array<std::uint8_t, 8>& a, const std::array<std::uint8_t, 8>& b,
                                        std::span<const std::uint8_t, 16> key) {
  std::array<std::uint8_t, 16> session{};
  std::copy_n(a.begin(), 4, session.begin());
  std::copy_n(b.begin(), 4, session.begin() + 4);
  // Equal key halves mean single DES, so the session key repeats its first 8 bytes.
  if (std::equal(key.begin(), key.begin() + 8, key.begin() + 8)) {
    std::copy_n(session.begin(), 8, session.begin() + 8);
  } else {
    // Two-key case with host challenge A0..A7 and card challenge B0..B7 gives A0..A3 B0..B3 A4..A7
    // B4..B7.
    std::copy_n(a.begin() + 4, 4, session.begin() + 8);
    std::copy_n(b.begin() + 4, 4, session.begin() + 12);
  }
  return session;
}

}  // namespace tw::sim::desfire
