#include "readerlib/src/DesCipher.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>

#include "readerlib/BlockCipher.h"

namespace tw {
namespace {

// The tables of FIPS 46-3. Bit positions count from 1 at the most significant end.
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kFinalPermutation[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr std::uint8_t kPermutationP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// PC-1: the 28 bits of C followed by the 28 bits of D.
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kKeyShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S1..S8, each as four rows of sixteen columns.
constexpr std::uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i (1-based) = input bit table[i - 1] of an inWidth-bit value.
template <std::size_t N>
constexpr std::uint64_t Permute(std::uint64_t in, int inWidth, const std::uint8_t (&table)[N]) {
  std::uint64_t out = 0;
  for (std::uint8_t from : table) {
    out = (out << 1) | ((in >> (inWidth - from)) & 1U);
  }
  return out;
}

// The round function keeps each half rotated right by three bits. Then the expansion E
// becomes plain byte fields: with x = rotr(R, 3), the six input bits of S-boxes 1, 3, 5, 7 are
// bits 29..24, 21..16, 13..8, 5..0 of x, and those of S-boxes 2, 4, 6, 8 the same fields of
// rotl(x, 4). Round keys are stored in the matching layout, two words per round.
constexpr int kHalfRotation = 3;

constexpr std::uint64_t RotateHalves(std::uint64_t value, int right) {
  const auto high = static_cast<std::uint32_t>(value >> 32);
  const auto low = static_cast<std::uint32_t>(value);
  return (std::uint64_t{std::rotr(high, right)} << 32) | std::rotr(low, right);
}

// Applies a linear bit map to every value of every nibble of a 64-bit input, so that the map of
// any input is the OR of sixteen lookups.
template <typename Map>
constexpr auto NibbleTable(Map map) {
  std::array<std::array<std::uint64_t, 16>, 16> table{};
  for (int position = 0; position < 16; ++position) {
    for (std::uint64_t value = 0; value < 16; ++value) {
      table[position][value] = map(value << (60 - 4 * position));
    }
  }
  return table;
}

template <typename Table>
inline std::uint64_t ApplyNibbleTable(const Table& table, std::uint64_t in) {
  std::uint64_t out = 0;
#pragma GCC unroll 16
  for (int position = 0; position < 16; ++position) {
    out |= table[position][(in >> (60 - 4 * position)) & 0xF];
  }
  return out;
}

// Block -> (rotated L0, rotated R0).
constexpr auto kInitialTable = NibbleTable([](std::uint64_t block) {
  return RotateHalves(Permute(block, 64, kInitialPermutation), kHalfRotation);
});

// (rotated R16, rotated L16) -> output block.
constexpr auto kFinalTable = NibbleTable([](std::uint64_t halves) {
  return Permute(RotateHalves(halves, 32 - kHalfRotation), 64, kFinalPermutation);
});

// S-box i followed by P, for each six-bit input, already rotated like the halves.
constexpr auto kSpTable = [] {
  std::array<std::array<std::uint32_t, 64>, 8> table{};
  for (int box = 0; box < 8; ++box) {
    for (int in = 0; in < 64; ++in) {
      const int row = ((in >> 4) & 2) | (in & 1);
      const int column = (in >> 1) & 0xF;
      const std::uint64_t placed = std::uint64_t{kSBoxes[box][row * 16 + column]}
                                   << (28 - 4 * box);
      table[box][in] =
          std::rotr(static_cast<std::uint32_t>(Permute(placed, 32, kPermutationP)), kHalfRotation);
    }
  }
  return table;
}();

// Key -> C (bits 55..28) and D (bits 27..0).
constexpr auto kChoice1Table = NibbleTable([](std::uint64_t key) {
  return Permute(key, 64, kPermutedChoice1);
});

// Seven-bit slices of C and D -> the two round-key words (high and low half).
constexpr int kChoice2Slices = 8;
constexpr auto kChoice2Table = [] {
  std::array<std::array<std::uint64_t, 128>, kChoice2Slices> table{};
  for (int slice = 0; slice < kChoice2Slices; ++slice) {
    for (std::uint64_t value = 0; value < 128; ++value) {
      const std::uint64_t subkey = Permute(value << (49 - 7 * slice), 56, kPermutedChoice2);
      std::uint64_t words = 0;
      for (int box = 0; box < 8; ++box) {
        const std::uint64_t six = (subkey >> (42 - 6 * box)) & 0x3F;
        // Odd S-boxes (1, 3, ...) go to the first word, even ones to the second.
        const int word = box % 2 == 0 ? 32 : 0;
        words |= six << (word + 24 - 8 * (box / 2));
      }
      table[slice][value] = words;
    }
  }
  return table;
}();

inline std::uint32_t Feistel(std::uint32_t half, const std::uint32_t* key) {
  const std::uint32_t odd = half ^ key[0];
  const std::uint32_t even = std::rotl(half, 4) ^ key[1];
  return kSpTable[0][(odd >> 24) & 0x3F] ^ kSpTable[2][(odd >> 16) & 0x3F] ^
         kSpTable[4][(odd >> 8) & 0x3F] ^ kSpTable[6][odd & 0x3F] ^
         kSpTable[1][(even >> 24) & 0x3F] ^ kSpTable[3][(even >> 16) & 0x3F] ^
         kSpTable[5][(even >> 8) & 0x3F] ^ kSpTable[7][even & 0x3F];
}

constexpr std::uint32_t kMask28 = 0x0FFFFFFF;

inline std::uint32_t Rotate28(std::uint32_t value, int left) {
  return ((value << left) | (value >> (28 - left))) & kMask28;
}

}  // namespace

DesCipher::DesCipher(Key key, bool decrypt) : stages_(1) { Schedule(key, decrypt, 0); }

DesCipher::DesCipher(Key k1, Key k2, bool decrypt) : stages_(3) {
  Schedule(k1, decrypt, 0);
  Schedule(k2, !decrypt, 1);
  std::copy_n(roundKeys_.begin(), kWordsPerStage, roundKeys_.begin() + 2 * kWordsPerStage);
}

DesCipher::~DesCipher() {
  SecureWipe(roundKeys_.data(), sizeof(std::uint32_t) * kWordsPerStage * stages_);
}

void DesCipher::Schedule(Key key, bool decrypt, int stage) {
  const std::uint64_t cd = ApplyNibbleTable(kChoice1Table, Load(key.data()));
  std::uint32_t c = static_cast<std::uint32_t>(cd >> 28);
  std::uint32_t d = static_cast<std::uint32_t>(cd) & kMask28;
  std::uint32_t* stageKeys = roundKeys_.data() + stage * kWordsPerStage;
  // Unrolled, the rotations become shifts by constants.
#pragma GCC unroll 16
  for (int round = 0; round < kRounds; ++round) {
    c = Rotate28(c, kKeyShifts[round]);
    d = Rotate28(d, kKeyShifts[round]);
    const std::uint64_t shifted = (std::uint64_t{c} << 28) | d;
    std::uint64_t words = 0;
#pragma GCC unroll 8
    for (int slice = 0; slice < kChoice2Slices; ++slice) {
      words |= kChoice2Table[slice][(shifted >> (49 - 7 * slice)) & 0x7F];
    }
    const int slot = decrypt ? kRounds - 1 - round : round;
    stageKeys[slot * kWordsPerRound] = static_cast<std::uint32_t>(words >> 32);
    stageKeys[slot * kWordsPerRound + 1] = static_cast<std::uint32_t>(words);
  }
}

std::uint64_t DesCipher::Process(std::uint64_t block) const {
  const std::uint64_t initial = ApplyNibbleTable(kInitialTable, block);
  std::uint32_t left = static_cast<std::uint32_t>(initial >> 32);
  std::uint32_t right = static_cast<std::uint32_t>(initial);
  const std::uint32_t* key = roundKeys_.data();
  for (int stage = 0; stage < stages_; ++stage) {
    for (int pair = 0; pair < kRounds / 2; ++pair) {
      left ^= Feistel(right, key);
      right ^= Feistel(left, key + kWordsPerRound);
      key += 2 * kWordsPerRound;
    }
    // The output of a stage is (R16, L16), which is also the next stage's (L0, R0): the final
    // and initial permutations between stages cancel.
    std::swap(left, right);
  }
  return ApplyNibbleTable(kFinalTable, (std::uint64_t{left} << 32) | right);
}

}  // namespace tw
