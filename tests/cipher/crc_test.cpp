// The ISO/IEC 14443-3 CRCs: the catalogue check values and the frame examples of the standard
// (given there as the two bytes sent, low byte first).
#include <gtest/gtest.h>

#include "readerlib/BlockCipher.h"
#include "tests/cipher/CipherTestSupport.h"

namespace tw::test {
namespace {

struct CrcCase {
  const char* hex;
  std::uint16_t expected;
};

class CrcTypeA : public ::testing::TestWithParam<CrcCase> {};
class CrcTypeB : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcTypeA, MatchesTheReferenceValue) {
  const std::vector<std::uint8_t> bytes = Bytes(GetParam().hex);
  EXPECT_EQ(CrcA(bytes.data(), bytes.size()), GetParam().expected);
}

TEST_P(CrcTypeB, MatchesTheReferenceValue) {
  const std::vector<std::uint8_t> bytes = Bytes(GetParam().hex);
  EXPECT_EQ(CrcB(bytes.data(), bytes.size()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Iso14443, CrcTypeA,
                         ::testing::Values(CrcCase{"313233343536373839", 0xBF05},  // "123456789"
                                           CrcCase{"0000", 0x1EA0},   // sent A0 1E
                                           CrcCase{"1234", 0xCF26},   // sent 26 CF
                                           CrcCase{"5000", 0xCD57}));  // HLTA 50 00 57 CD

INSTANTIATE_TEST_SUITE_P(Iso14443, CrcTypeB,
                         ::testing::Values(CrcCase{"313233343536373839", 0x906E},  // "123456789"
                                           CrcCase{"000000", 0xC6CC},     // sent CC C6
                                           CrcCase{"0FAAFF", 0xD1FC},     // sent FC D1
                                           CrcCase{"0A123456", 0xF62C}));  // sent 2C F6

TEST(Crc, NoBytesGiveTheInitialValue) {
  EXPECT_EQ(CrcA(nullptr, 0), 0x6363);
  EXPECT_EQ(CrcA(nullptr, 5), 0x6363);
  EXPECT_EQ(CrcB(nullptr, 5), 0x0000);
}

}  // namespace
}  // namespace tw::test
