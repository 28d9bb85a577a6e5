/*
 * Implements the DES calculator's rules on hex texts: left-filling keys and right-filling data,
 * rating each 8-byte key half against fixed weak and semi-weak tables, ciphering through
 * CipherForward and CipherBackward, and keeping the used-text list. Texts become bytes through
 * PairBytes or HalfOf, which both decode with HexPairValue. Each temporary buffer holding key
 * bytes here is wiped with SecureWipe before the function returns. RateKey and Cipher expect
 * NormaliseKey's output, since IsTripleDesKey decides the mode from the text's length alone.
 */
#include "destool/DesToolLogic.h"

#include <algorithm>
#include <array>

#include "readerlib/AsciiCase.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/DataBuffer.h"

namespace tw::destool {
namespace {

using KeyHalf = std::array<std::uint8_t, 8>;

// The DES weak and semi-weak keys, each byte with its parity bit cleared.
constexpr std::array<KeyHalf, 4> kWeakKeys{{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1E, 0x1E, 0x1E, 0x1E, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF0, 0xF0, 0xF0, 0xF0},
}};

// Entries are compared after bit 0 of every byte is masked, so each entry also matches its 256
// parity variants.
constexpr std::array<KeyHalf, 12> kSemiWeakKeys{{
    {0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE},
    {0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00, 0xFE, 0x00},
    {0x1E, 0xE0, 0x1E, 0xE0, 0x0E, 0xF0, 0x0E, 0xF0},
    {0xE0, 0x1E, 0xE0, 0x1E, 0xF0, 0x0E, 0xF0, 0x0E},
    {0x00, 0xE0, 0x00, 0xE0, 0x00, 0xF0, 0x00, 0xF0},
    {0xE0, 0x00, 0xE0, 0x00, 0xF0, 0x00, 0xF0, 0x00},
    {0x1E, 0xFE, 0x1E, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1E, 0xFE, 0x1E, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x00, 0x1E, 0x00, 0x1E, 0x00, 0x0E, 0x00, 0x0E},
    {0x1E, 0x00, 0x1E, 0x00, 0x0E, 0x00, 0x0E, 0x00},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF0, 0xFE, 0xF0, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF0, 0xFE, 0xF0},
}};

// The bytes of the whole hex pairs among the first `maxBytes` pairs; a lone last digit is left out.
std::vector<std::uint8_t> PairBytes(std::string_view text, std::size_t maxBytes) {
  // Only whole pairs count, capped at maxBytes. For example, "ABC" with maxBytes 8 gives one byte,
  // 0xAB, and the lone "C" is dropped.
  const std::size_t count = std::min(text.size() / 2, maxBytes);
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = HexPairValue(text.substr(2 * i, 2));
  return bytes;
}

// The 8-byte key half starting at pair `first`; pairs the text lacks count as 0.
KeyHalf HalfOf(std::string_view key, std::size_t first) {
  // Zero-initialised, so pairs missing from the text stay 0x00.
  KeyHalf half{};
  for (std::size_t i = 0; i < half.size(); ++i) {
    // `at` is a digit index: pair i of the half starts at digit 2 * (first + i).
    const std::size_t at = 2 * (first + i);
    if (at < key.size()) half[i] = HexPairValue(key.substr(at, 2));
  }
  return half;
}

std::string RatingOf(std::string_view key, std::size_t first) {
  // The half is a local copy so that its key bytes can be wiped once they are rated.
  KeyHalf half = HalfOf(key, first);
  const std::string text(StrengthText(RateKeyHalf(half.data())));
  SecureWipe(half.data(), half.size());
  return text;
}

}  // namespace

std::string NormaliseKey(std::string_view key) {
  // For example, "1234" (4 digits) becomes twelve "0" plus "1234", so the typed bytes land in
  // bytes 6 and 7. A 20-digit text is filled to 32 digits.
  const std::size_t width = key.size() <= kSingleKeyDigits ? kSingleKeyDigits : kTripleKeyDigits;
  if (key.size() >= width) return std::string(key);
  return std::string(width - key.size(), '0').append(key);
}

std::string NormaliseData(std::string_view data) {
  if (data.empty()) return std::string(kZeroBlock);
  std::string padded(data);
  // Rounds up to whole 16-digit blocks. For example, 5 digits give (5 + 15) / 16 = 1 block, padded
  // to 16 digits; 17 digits give 2 blocks, 32 digits.
  const std::size_t blocks = (padded.size() + kBlockDigits - 1) / kBlockDigits;
  padded.resize(blocks * kBlockDigits, '0');
  return padded;
}

// `half` must point to at least 8 readable bytes.
KeyStrength RateKeyHalf(const std::uint8_t* half) {
  KeyHalf withoutParity{};
  for (std::size_t i = 0; i < withoutParity.size(); ++i) {
    // Clears each byte's parity bit, so a key of eight 0x01 bytes compares as eight 0x00 and rates
    // weak.
    withoutParity[i] = static_cast<std::uint8_t>(half[i] & 0xFE);
  }
  KeyStrength strength = KeyStrength::kGood;
  // The weak table is searched first.
  if (std::ranges::find(kWeakKeys, withoutParity) != kWeakKeys.end()) {
    strength = KeyStrength::kWeak;
  } else if (std::ranges::find(kSemiWeakKeys, withoutParity) != kSemiWeakKeys.end()) {
    strength = KeyStrength::kSemiWeak;
  }
  SecureWipe(withoutParity.data(), withoutParity.size());
  return strength;
}

// kGood, and any value outside the enum, falls through to "GOOD".
std::string_view StrengthText(KeyStrength strength) {
  switch (strength) {
    case KeyStrength::kWeak:
      return "WEAK";
    case KeyStrength::kSemiWeak:
      return "SEMI WEAK";
    case KeyStrength::kGood:
      break;
  }
  return "GOOD";
}

bool IsTripleDesKey(std::string_view normalisedKey) {
  // At least 32 digits. A longer text is still two-key triple DES, and Cipher uses only its first
  // 16 bytes.
  return normalisedKey.size() >= kTripleKeyDigits;
}

KeyRating RateKey(std::string_view normalisedKey) {
  return {RatingOf(normalisedKey, 0),
          IsTripleDesKey(normalisedKey) ? RatingOf(normalisedKey, 8) : std::string(kNotRated)};
}

std::string Cipher(Direction direction, bool cbc, std::string_view normalisedKey,
                   std::string_view normalisedData) {
  const bool triple = IsTripleDesKey(normalisedKey);
  // A key text shorter than its mode needs leaves zero bytes, never a short key.
  std::vector<std::uint8_t> key(triple ? 16 : 8, 0);
  // Capped at the key buffer's size, so extra digits never overrun it.
  std::vector<std::uint8_t> given = PairBytes(normalisedKey, key.size());
  std::ranges::copy(given, key.begin());
  SecureWipe(given.data(), given.size());
  // Every whole pair of the data text is taken, with no cap.
  std::vector<std::uint8_t> data = PairBytes(normalisedData, normalisedData.size() / 2);
  // CBC is what the cipher does with no mode flag; ECB needs kCipherEcb to be set.
  const int flags = (cbc ? 0 : kCipherEcb) | (triple ? kCipherTripleDes : 0);
  const int count = static_cast<int>(data.size());
  if (direction == Direction::kEncrypt) {
    CipherForward(flags, key, data.data(), count, data.data());
  } else {
    // Decryption takes whole blocks only; a trailing partial block stays as it was.
    const int whole = count - count % kCipherBlockSize;
    CipherBackward(flags, key, data.data(), whole, data.data());
  }
  SecureWipe(key.data(), key.size());
  return ToHex(data);
}

void MoveToTop(std::vector<std::string>& list, const std::string& text) {
  // Every entry equal to `text` without regard to case is removed, so "abcd" drops "ABCD". The new
  // entry keeps the case it is given.
  std::erase_if(list, [&](const std::string& entry) { return EqualsIgnoreCase(entry, text); });
  list.insert(list.begin(), text);
}

}  // namespace tw::destool
