// ISO/IEC 7816-3 T=1 blocks as the SAM slot carries them: NAD, PCB, LEN, INF, LRC.
#pragma once

#include <cstdint>
#include <span>

#include "readerlib/src/desfire/DesfireLink.h"

namespace tw::desfire {

inline constexpr std::uint8_t kSequenceBit = 0x40;

// XOR of the bytes.
std::uint8_t Lrc(std::span<const std::uint8_t> bytes);
// An information block: NAD 00h, PCB 00h or 40h, LEN, `inf`, LRC. `inf` holds at most 254 bytes.
Bytes InformationBlock(std::uint8_t sequence, std::span<const std::uint8_t> inf);

enum class BlockCheck { Good, Short, BadCheck };
// Checks a block from the SAM: at least NAD PCB LEN LRC plus one byte, LEN within the block,
// and an LRC that makes the XOR of the block zero.
BlockCheck CheckBlock(std::span<const std::uint8_t> block);
// The INF field of a checked block (the 3-byte prologue and the LRC removed).
std::span<const std::uint8_t> BlockInf(std::span<const std::uint8_t> block);

}  // namespace tw::desfire
