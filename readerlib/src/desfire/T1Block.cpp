/*
 * Builds and checks T=1 blocks laid out as NAD, PCB, LEN, INF and LRC. InformationBlock frames
 * outgoing INF bytes, and CheckBlock vets a received block. BlockInf is meant for blocks that
 * CheckBlock found Good.
 */
#include "readerlib/src/desfire/T1Block.h"

#include <algorithm>

namespace tw::desfire {

std::uint8_t Lrc(std::span<const std::uint8_t> bytes) {
  std::uint8_t lrc = 0;
  for (const std::uint8_t b : bytes) lrc ^= b;
  return lrc;
}

Bytes InformationBlock(std::uint8_t sequence, std::span<const std::uint8_t> inf) {
  // The four extra bytes are NAD, PCB and LEN in front and LRC at the end; NAD stays 0 from the
  // zero fill.
  Bytes block(inf.size() + 4);
  block[1] = static_cast<std::uint8_t>(sequence & kSequenceBit);
  block[2] = static_cast<std::uint8_t>(inf.size());
  std::copy(inf.begin(), inf.end(), block.begin() + 3);
  // The LRC is the XOR of every byte before it, so the XOR of the whole block is 0. For example,
  // INF 90 00 with sequence 0 gives 00 00 02 90 00 92.
  block.back() = Lrc(std::span(block).first(block.size() - 1));
  return block;
}

BlockCheck CheckBlock(std::span<const std::uint8_t> block) {
  // A block needs four framing bytes plus at least one INF byte.
  if (block.size() < 5) return BlockCheck::Short;
  if (Lrc(block) != 0) return BlockCheck::BadCheck;
  // A length that the block does not hold is a cut-off block.
  if (static_cast<std::size_t>(block[2]) + 4 != block.size()) return BlockCheck::Short;
  return BlockCheck::Good;
}

// Requires at least four bytes, which a Good check guarantees.
std::span<const std::uint8_t> BlockInf(std::span<const std::uint8_t> block) {
  return block.subspan(3, block.size() - 4);
}

}  // namespace tw::desfire
