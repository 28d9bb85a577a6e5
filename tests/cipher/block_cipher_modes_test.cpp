// Chaining, triple DES composition, MAC and the refusal rules of the cipher operations.
#include <gtest/gtest.h>

#include <array>

#include "readerlib/BlockCipher.h"
#include "tests/cipher/CipherTestSupport.h"

namespace tw::test {
namespace {

const std::vector<std::uint8_t> kKey8 = Bytes("0123456789ABCDEF");
const std::vector<std::uint8_t> kKey16 = Bytes("0123456789ABCDEF", "FEDCBA9876543210");

std::vector<std::uint8_t> Forward(int flags, const std::vector<std::uint8_t>& key,
                                  const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(in.size());
  CipherForward(flags, key, in.data(), static_cast<int>(in.size()), out.data());
  return out;
}

std::vector<std::uint8_t> Backward(int flags, const std::vector<std::uint8_t>& key,
                                   const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(in.size());
  CipherBackward(flags, key, in.data(), static_cast<int>(in.size()), out.data());
  return out;
}

std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(index * kCipherBlockSize);
  return {first, first + kCipherBlockSize};
}

std::vector<std::uint8_t> Xor(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) a[i] ^= b[i];
  return a;
}

TEST(CipherChaining, MatchesTheCbcExampleOfTheModesStandard) {
  // The example uses IV 1234567890ABCDEF; with a zero IV, folding the IV into the first
  // plaintext block gives the same ciphertext.
  const std::vector<std::uint8_t> iv = Bytes("1234567890ABCDEF");
  std::vector<std::uint8_t> message = TextBytes("Now is the time for all ");
  const std::vector<std::uint8_t> expected =
      Bytes("E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6");
  for (std::size_t i = 0; i < iv.size(); ++i) message[i] ^= iv[i];

  EXPECT_EQ(Hex(Forward(0, kKey8, message)), Hex(expected));
  EXPECT_EQ(Hex(Backward(0, kKey8, expected)), Hex(message));
}

TEST(CipherChaining, EqualBlocksDifferInCbcAndMatchInEcb) {
  const std::vector<std::uint8_t> twice = Bytes("00112233445566770011223344556677");
  for (const auto& [flags, key] : {std::pair{0, kKey8}, std::pair{kCipherTripleDes, kKey16}}) {
    SCOPED_TRACE(flags);
    const std::vector<std::uint8_t> cbc = Forward(flags, key, twice);
    const std::vector<std::uint8_t> ecb = Forward(flags | kCipherEcb, key, twice);
    EXPECT_NE(Hex(Block(cbc, 0)), Hex(Block(cbc, 1)));
    EXPECT_EQ(Hex(Block(ecb, 0)), Hex(Block(ecb, 1)));
    EXPECT_EQ(Hex(Block(cbc, 0)), Hex(Block(ecb, 0)));
  }
}

TEST(CipherChaining, DecryptDirectionForwardChainsBeforeDeciphering) {
  // Send mode of DESFire secure messaging: out[i] = D(in[i] ^ out[i-1]).
  const std::vector<std::uint8_t> message = TextBytes("three blocks of send data");  // 25 bytes
  const std::vector<std::uint8_t> sent = Forward(kCipherDecryptDirection | kCipherTripleDes,
                                                 kKey16, message);
  const int decipherEcb = kCipherEcb | kCipherDecryptDirection | kCipherTripleDes;
  std::vector<std::uint8_t> previous(kCipherBlockSize, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> expected =
        Forward(decipherEcb, kKey16, Xor(Block(message, i), previous));
    EXPECT_EQ(Hex(Block(sent, i)), Hex(expected)) << "block " << i;
    previous = expected;
  }
}

TEST(CipherChaining, BackwardIgnoresTheDirectionFlag) {
  const std::vector<std::uint8_t> data = Bytes("8899AABBCCDDEEFF0011223344556677");
  EXPECT_EQ(Hex(Backward(kCipherDecryptDirection, kKey8, data)), Hex(Backward(0, kKey8, data)));
}

TEST(TripleDes, MatchesTheTwoKeyExample) {
  const std::vector<std::uint8_t> plain = Bytes("0123456789ABCDE7");
  const std::vector<std::uint8_t> cipher = Bytes("7F1D0A77826B8AFF");
  EXPECT_EQ(Hex(Forward(kCipherEcb | kCipherTripleDes, kKey16, plain)), Hex(cipher));
  EXPECT_EQ(Hex(Backward(kCipherEcb | kCipherTripleDes, kKey16, cipher)), Hex(plain));
}

TEST(TripleDes, IsEncryptDecryptEncryptWithTheKeyHalves) {
  const std::vector<std::uint8_t> k1(kKey16.begin(), kKey16.begin() + 8);
  const std::vector<std::uint8_t> k2(kKey16.begin() + 8, kKey16.end());
  const std::vector<std::uint8_t> block = Bytes("A5A55A5A01234567");
  const int encrypt = kCipherEcb;
  const int decrypt = kCipherEcb | kCipherDecryptDirection;

  EXPECT_EQ(Hex(Forward(encrypt | kCipherTripleDes, kKey16, block)),
            Hex(Forward(encrypt, k1, Forward(decrypt, k2, Forward(encrypt, k1, block)))));
  EXPECT_EQ(Hex(Forward(decrypt | kCipherTripleDes, kKey16, block)),
            Hex(Forward(decrypt, k1, Forward(encrypt, k2, Forward(decrypt, k1, block)))));
}

TEST(TripleDes, UsesOnlyTheFirstSixteenKeyBytes) {
  std::vector<std::uint8_t> longKey = kKey16;
  longKey.insert(longKey.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04});
  const std::vector<std::uint8_t> block = Bytes("0123456789ABCDE7");
  EXPECT_EQ(Hex(Forward(kCipherEcb | kCipherTripleDes, longKey, block)), "7F1D0A77826B8AFF");
}

// Round trips in place over every mode the callers use.
class CipherRoundTrip : public ::testing::TestWithParam<int> {
protected:
  const std::vector<std::uint8_t>& Key() const {
    return (GetParam() & kCipherTripleDes) != 0 ? kKey16 : kKey8;
  }
  const std::vector<std::uint8_t> message_ = TextBytes("forty bytes of plain text, five blocks!!");
};

TEST_P(CipherRoundTrip, InPlaceEqualsSeparateBuffersAndInverts) {
  const int flags = GetParam();
  const std::vector<std::uint8_t> separate = Forward(flags, Key(), message_);
  std::vector<std::uint8_t> buffer = message_;
  const int count = static_cast<int>(buffer.size());

  EXPECT_EQ(CipherForward(flags, Key(), buffer.data(), count, buffer.data()), buffer.data());
  EXPECT_EQ(Hex(buffer), Hex(separate));
  EXPECT_NE(Hex(buffer), Hex(message_));
  EXPECT_EQ(CipherBackward(flags, Key(), buffer.data(), count, buffer.data()), buffer.data());
  EXPECT_EQ(Hex(buffer), Hex(message_));
}

TEST_P(CipherRoundTrip, LeavesATrailingPartialBlockUntouched) {
  const int flags = GetParam();
  const std::vector<std::uint8_t> input = TextBytes("sixteen bytes + four");  // 20 bytes
  const std::vector<std::uint8_t> whole(input.begin(), input.begin() + 16);
  for (const auto operation : {CipherForward, CipherBackward}) {
    std::vector<std::uint8_t> output(input.size(), 0xAA);
    operation(flags, Key(), input.data(), static_cast<int>(input.size()), output.data());
    std::vector<std::uint8_t> expected(16);
    operation(flags, Key(), whole.data(), 16, expected.data());
    expected.resize(input.size(), 0xAA);
    EXPECT_EQ(Hex(output), Hex(expected));
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, CipherRoundTrip,
                         ::testing::Values(0, kCipherEcb, kCipherTripleDes,
                                           kCipherTripleDes | kCipherEcb));

TEST(CipherMac, MatchesTheAnsiX99Example) {
  std::vector<std::uint8_t> text = TextBytes("7654321 Now is the time for ");
  text.resize(32, 0);
  std::array<std::uint8_t, 8> mac{};
  ASSERT_TRUE(CipherMac(0, kKey8, text.data(), static_cast<int>(text.size()), mac));
  EXPECT_EQ(ToHex(mac), "F1D30F6849312CA4");
}

TEST(CipherMac, IsTheLastChainedBlockAndIgnoresEcbAndTrailingBytes) {
  const std::vector<std::uint8_t> message = TextBytes("a message of three blocks, plus");  // 31
  for (const int flags : {0, kCipherDecryptDirection, kCipherTripleDes,
                          kCipherTripleDes | kCipherDecryptDirection}) {
    SCOPED_TRACE(flags);
    const std::vector<std::uint8_t>& key = (flags & kCipherTripleDes) != 0 ? kKey16 : kKey8;
    const std::vector<std::uint8_t> chained = Forward(flags, key, message);
    std::array<std::uint8_t, 8> mac{};
    ASSERT_TRUE(CipherMac(flags | kCipherEcb, key, message.data(), 31, mac));
    EXPECT_EQ(ToHex(mac), Hex(Block(chained, 2)));
  }
}

TEST(CipherMac, WithoutAWholeBlockWritesNothing) {
  const std::vector<std::uint8_t> message = TextBytes("seven!!");
  std::array<std::uint8_t, 8> mac{};
  mac.fill(0x5A);
  EXPECT_FALSE(CipherMac(0, kKey8, message.data(), 7, mac));
  EXPECT_FALSE(CipherMac(0, kKey8, nullptr, 8, mac));
  EXPECT_EQ(ToHex(mac), "5A5A5A5A5A5A5A5A");
}

TEST(CipherCount, ZeroOrNegativeProcessesNothing) {
  const std::vector<std::uint8_t> input(16, 0x11);
  for (const int count : {0, -8}) {
    for (const auto operation : {CipherForward, CipherBackward}) {
      std::vector<std::uint8_t> output(16, 0xAA);
      EXPECT_EQ(operation(0, kKey8, input.data(), count, output.data()), output.data());
      EXPECT_EQ(Hex(output), std::string(32, 'A'));
    }
  }
}

TEST(CipherCount, NullBuffersAreRefused) {
  std::vector<std::uint8_t> buffer(16, 0x11);
  for (const auto operation : {CipherForward, CipherBackward}) {
    EXPECT_EQ(operation(0, kKey8, nullptr, 16, buffer.data()), nullptr);
    EXPECT_EQ(operation(0, kKey8, buffer.data(), 16, nullptr), nullptr);
  }
}

// Keys shorter than the mode needs. Each key is its own allocation of exactly that length, so
// a read past its end shows under the address sanitizer.
struct ShortKey {
  int flags;
  std::size_t length;
};

class CipherShortKey : public ::testing::TestWithParam<ShortKey> {};

TEST_P(CipherShortKey, IsRefusedAndNothingIsWritten) {
  const auto [flags, length] = GetParam();
  const std::vector<std::uint8_t> key(length, 0x3C);
  const std::vector<std::uint8_t> input(16, 0x11);
  for (const auto operation : {CipherForward, CipherBackward}) {
    std::vector<std::uint8_t> output(16, 0xAA);
    EXPECT_EQ(operation(flags, key, input.data(), 16, output.data()), nullptr);
    EXPECT_EQ(Hex(output), std::string(32, 'A'));
  }
  std::array<std::uint8_t, 8> mac{};
  mac.fill(0xAA);
  EXPECT_FALSE(CipherMac(flags, key, input.data(), 16, mac));
  EXPECT_EQ(ToHex(mac), std::string(16, 'A'));
}

INSTANTIATE_TEST_SUITE_P(Keys, CipherShortKey,
                         ::testing::Values(ShortKey{0, 0}, ShortKey{kCipherEcb, 7},
                                           ShortKey{kCipherTripleDes, 8},
                                           ShortKey{kCipherTripleDes | kCipherEcb, 15}));

}  // namespace
}  // namespace tw::test
