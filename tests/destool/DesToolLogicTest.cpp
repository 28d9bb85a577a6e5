// The DES tool's rules against known answers: key and data filling, the rating of each key
// half, and the cipher in its four modes.
#include <gtest/gtest.h>

#include "destool/DesToolLogic.h"

namespace tw::destool {
namespace {

// One filling case: a label, the function under test (NormaliseKey or NormaliseData), the input
// and the expected text.
struct Filling {
  const char* what;
  std::string (*normalise)(std::string_view);
  const char* text;
  const char* expected;
};

class DesToolFilling : public ::testing::TestWithParam<Filling> {};

TEST_P(DesToolFilling, FillsUpTheText) {
  SCOPED_TRACE(GetParam().what);
  EXPECT_EQ(GetParam().normalise(GetParam().text), GetParam().expected);
}

// Keys are filled with zeros on the left, to 16 digits or, once past 16, to 32: "ABC" gets 13
// zeros, 20 digits get 12, and 17 digits get 15. Data is filled with zeros on the right up to a
// multiple of 16: 17 digits gain 15 zeros and make two blocks, and empty data becomes one zero
// block. Characters are kept as given, not checked as hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesToolFilling,
    ::testing::Values(
        Filling{"three key digits get thirteen zeros on the left", &NormaliseKey, "ABC",
                "0000000000000ABC"},
        Filling{"an empty key is sixteen zeros", &NormaliseKey, "", "0000000000000000"},
        Filling{"a 16-digit key stays", &NormaliseKey, "0123456789ABCDEF", "0123456789ABCDEF"},
        Filling{"20 key digits get twelve zeros to 32", &NormaliseKey, "0123456789ABCDEF0123",
                "0000000000000123456789ABCDEF0123"},
        Filling{"17 key digits become 32", &NormaliseKey, "10123456789ABCDEF",
                "000000000000000" "10123456789ABCDEF"},
        Filling{"non-hex key characters are kept", &NormaliseKey, "XY", "00000000000000XY"},
        Filling{"data ABC is filled on the right", &NormaliseData, "ABC", "ABC0000000000000"},
        Filling{"empty data is one zero block", &NormaliseData, "", "0000000000000000"},
        Filling{"whole blocks stay", &NormaliseData, "0123456789ABCDEF", "0123456789ABCDEF"},
        Filling{"17 data digits become two blocks", &NormaliseData, "0123456789ABCDEF1",
                "0123456789ABCDEF1000000000000000"}));

// The expected rating of each 8-byte half of the filled key. "N/A" is the right half of a 16-digit
// key, which has no second half.
struct Rating {
  const char* key;
  const char* left;
  const char* right;
};

class DesToolRating : public ::testing::TestWithParam<Rating> {};

TEST_P(DesToolRating, RatesEachHalf) {
  SCOPED_TRACE(GetParam().key);
  // RateKey gets the filled key, so short inputs are rated after their zeros are added.
  const KeyRating rating = RateKey(NormaliseKey(GetParam().key));
  EXPECT_EQ(rating.left, GetParam().left);
  EXPECT_EQ(rating.right, GetParam().right);
}

// Because the low bit of each byte is parity, 1E1E1E1E0E0E0E0E further down rates WEAK just like
// 1F1F1F1F0E0E0E0E. "0X" pairs count as 00, and once parity is ignored they are the same as the
// weak all-01 key.
INSTANTIATE_TEST_SUITE_P(
    Keys, DesToolRating,
    ::testing::Values(
        // Parity bits are ignored.
        Rating{"1F1F1F1F0E0E0E0E", "WEAK", "N/A"},
        Rating{"0101010101010101", "WEAK", "N/A"},
        Rating{"FEFEFEFEFEFEFEFE", "WEAK", "N/A"},
        Rating{"E0E0E0E0F1F1F1F1", "WEAK", "N/A"},
        Rating{"01FE01FE01FE01FE", "SEMI WEAK", "N/A"},
        Rating{"1FE01FE00EF10EF1", "SEMI WEAK", "N/A"},
        Rating{"FEE0FEE0FEF0FEF0", "SEMI WEAK", "N/A"},
        Rating{"0123456789ABCDEF", "GOOD", "N/A"},
        // A short key is filled up first: "1" is 0000000000000001, weak.
        Rating{"1", "WEAK", "N/A"},
        Rating{"0123456789ABCDEFFE01FE01FE01FE01", "GOOD", "SEMI WEAK"},
        Rating{"1E1E1E1E0E0E0E0E0123456789ABCDEF", "WEAK", "GOOD"},
        Rating{"7B2E05C9A1D4386F0E5A92C7B13D684E", "GOOD", "GOOD"},
        // 18 digits are filled to 32: the first half becomes 0000000000000001.
        Rating{"01FE01FE01FE01FE01", "WEAK", "SEMI WEAK"},
        // A character that is not a hex digit counts as 0 in its pair.
        Rating{"0X0X0X0X0X0X0X0X", "WEAK", "N/A"}));

// One cipher case: direction, CBC flag, key and data as written, and the expected hex result.
struct Calculation {
  const char* what;
  Direction direction;
  bool cbc;
  const char* key;
  const char* data;
  const char* expected;
};

class DesToolCipher : public ::testing::TestWithParam<Calculation> {};

TEST_P(DesToolCipher, GivesTheKnownAnswer) {
  SCOPED_TRACE(GetParam().what);
  const Calculation& c = GetParam();
  // Key and data are both normalised before Cipher, so short inputs in the table are filled up
  // first.
  EXPECT_EQ(Cipher(c.direction, c.cbc, NormaliseKey(c.key), NormaliseData(c.data)), c.expected);
}

// Two equal 8-byte blocks: ECB gives two equal output blocks, and CBC gives different ones.
constexpr const char* kNowIsTNowIsT = "4E6F7720697320744E6F772069732074";
// A 32-digit key with two different halves, so it runs as triple DES.
constexpr const char* kTripleKey = "0123456789ABCDEFFEDCBA9876543210";

// In these vectors the first CBC output block equals the ECB one (3FA40E8A984D4815), so chaining
// leaves the first block as ECB would. A 32-digit key with equal halves gives the single-DES
// results. The 20-digit key is filled to 32 digits and runs as triple DES.
INSTANTIATE_TEST_SUITE_P(
    Vectors, DesToolCipher,
    ::testing::Values(
        Calculation{"DES ECB", Direction::kEncrypt, false, "133457799BBCDFF1", "0123456789ABCDEF",
                    "85E813540F0AB405"},
        Calculation{"DES ECB, equal blocks give equal blocks", Direction::kEncrypt, false,
                    "0123456789ABCDEF", kNowIsTNowIsT, "3FA40E8A984D48153FA40E8A984D4815"},
        Calculation{"DES CBC, equal blocks give different blocks", Direction::kEncrypt, true,
                    "0123456789ABCDEF", kNowIsTNowIsT, "3FA40E8A984D48155BBD91BF97AEB8E8"},
        Calculation{"DES CBC decrypt", Direction::kDecrypt, true, "0123456789ABCDEF",
                    "3FA40E8A984D48155BBD91BF97AEB8E8", kNowIsTNowIsT},
        Calculation{"DES ECB decrypt", Direction::kDecrypt, false, "0123456789ABCDEF",
                    "3FA40E8A984D48153FA40E8A984D4815", kNowIsTNowIsT},
        Calculation{"triple DES ECB", Direction::kEncrypt, false, kTripleKey, kNowIsTNowIsT,
                    "D80A0D8B2BAE5E4ED80A0D8B2BAE5E4E"},
        Calculation{"triple DES CBC", Direction::kEncrypt, true, kTripleKey, kNowIsTNowIsT,
                    "D80A0D8B2BAE5E4ECA323C95DB511FEA"},
        Calculation{"triple DES CBC decrypt", Direction::kDecrypt, true, kTripleKey,
                    "D80A0D8B2BAE5E4ECA323C95DB511FEA", kNowIsTNowIsT},
        Calculation{"equal halves are single DES", Direction::kEncrypt, true,
                    "0123456789ABCDEF0123456789ABCDEF", kNowIsTNowIsT,
                    "3FA40E8A984D48155BBD91BF97AEB8E8"},
        Calculation{"a 20-digit key is a triple-DES key with twelve zeros in front",
                    Direction::kEncrypt, false, "0123456789ABCDEF0123", "0123456789ABCDEF",
                    "157C3975A47A1462"},
        Calculation{"a three-digit key is a DES key with thirteen zeros in front",
                    Direction::kEncrypt, false, "123", "0123456789ABCDEF", "71E65200EDEC0724"},
        Calculation{"data ABC is one block filled with zeros", Direction::kEncrypt, false,
                    "0000000000000123", "ABC", "D650BF5863144C16"}));

// Texts the window may hold that are not clean hex: never read past them, never a short key.
TEST(DesToolCipher, UncleanTextsStayWithinTheirLength) {
  // Non-hex characters count as 0 in their pair.
  EXPECT_EQ(Cipher(Direction::kEncrypt, false, "0X23456789ABCDEF", "0123456789ABCDEF"),
            Cipher(Direction::kEncrypt, false, "0023456789ABCDEF", "0123456789ABCDEF"));
  // A trailing odd data digit is ignored; a partial block is passed through.
  EXPECT_EQ(Cipher(Direction::kEncrypt, false, "133457799BBCDFF1", "0123456789ABCDEF1234A"),
            "85E813540F0AB4051234");
  // This gives back the plaintext although the input came from ECB: a single whole block under CBC
  // matches ECB, as the vectors above show. The 2-byte tail "1234" is passed through both ways
  // without encryption or chaining.
  EXPECT_EQ(Cipher(Direction::kDecrypt, true, "133457799BBCDFF1", "85E813540F0AB4051234"),
            "0123456789ABCDEF1234");
  // A key text shorter than 16 digits leaves zero bytes.
  EXPECT_EQ(Cipher(Direction::kEncrypt, false, "0", "0123456789ABCDEF"),
            Cipher(Direction::kEncrypt, false, "0000000000000000", "0123456789ABCDEF"));
  // Empty data gives an empty result, not a zero block, because Cipher itself does not fill; only
  // NormaliseData does.
  EXPECT_EQ(Cipher(Direction::kEncrypt, true, "0123456789ABCDEF", ""), "");
}

// MoveToTop compares texts regardless of case: "BBBB" takes the place of "bbbb" at the top and
// keeps the new spelling. A new text is inserted first. A text already on top leaves the list
// unchanged, with no duplicate.
TEST(DesToolLists, UsedTextsMoveToTheTop) {
  std::vector<std::string> list{"AAAA", "bbbb", "CCCC"};
  MoveToTop(list, "BBBB");
  EXPECT_EQ(list, (std::vector<std::string>{"BBBB", "AAAA", "CCCC"}));
  MoveToTop(list, "DDDD");
  EXPECT_EQ(list, (std::vector<std::string>{"DDDD", "BBBB", "AAAA", "CCCC"}));
  MoveToTop(list, "DDDD");
  EXPECT_EQ(list, (std::vector<std::string>{"DDDD", "BBBB", "AAAA", "CCCC"}));
}

}  // namespace
}  // namespace tw::destool
