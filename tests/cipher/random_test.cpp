#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <cstdint>

#include "readerlib/BlockCipher.h"

namespace tw {
namespace {

TEST(RandomByte, CoversEveryByteValue) {
  // 8192 draws miss one of 256 values with a probability of about 3e-12.
  std::bitset<256> seen;
  for (int i = 0; i < 8192; ++i) {
    const int value = RandomByte();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 255);
    seen.set(static_cast<std::size_t>(value));
  }
  EXPECT_TRUE(seen.all()) << seen.count() << " values seen";
}

TEST(RandomBytes, BackToBackCallsDiffer) {
  // Two 128-bit draws repeat with a probability of 2^-128.
  std::array<std::uint8_t, 16> first{};
  std::array<std::uint8_t, 16> second{};
  ASSERT_TRUE(RandomBytes(first));
  ASSERT_TRUE(RandomBytes(second));
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace tw
