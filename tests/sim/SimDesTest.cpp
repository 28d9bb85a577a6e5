#include <gtest/gtest.h>

#include <vector>

#include "../../sim/src/cards/SimDes.h"

namespace {

// Known answers, including the all-zero (weak) key every new card starts with.
TEST(SimDes, KnownAnswersAndWeakKeys) {
  const std::vector<std::uint8_t> zeroKey(8, 0x00);
  const sim::DesBlock zero{};
  const sim::DesBlock zeroCipher{0x8C, 0xA6, 0x4D, 0xE9, 0xC1, 0xB1, 0x23, 0xA7};
  EXPECT_EQ(sim::desEncryptBlock(zeroKey, zero), zeroCipher);
  EXPECT_EQ(sim::desDecryptBlock(zeroKey, zeroCipher), zero);

  // Two-key triple DES with equal halves is single DES.
  const std::vector<std::uint8_t> doubled(16, 0x00);
  EXPECT_EQ(sim::desEncryptBlock(doubled, zero), zeroCipher);

  const std::vector<std::uint8_t> twoKeys{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                          0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};
  const sim::DesBlock plain{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const sim::DesBlock cipher = sim::desEncryptBlock(twoKeys, plain);
  EXPECT_NE(cipher, plain);
  EXPECT_EQ(sim::desDecryptBlock(twoKeys, cipher), plain);

  // A key of another size changes nothing rather than reading past it.
  EXPECT_EQ(sim::desEncryptBlock(std::vector<std::uint8_t>(5, 0x42), plain), plain);
}

}  // namespace
