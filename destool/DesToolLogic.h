// The DES calculator's rules, shared by the DES tool window and `tagwright-cli des`: how key
// and data texts are filled up, how a key half is rated against the DES weak and semi-weak
// keys, the list of used texts, and the cipher call itself. Plain C++, no Qt.
//
// Texts are hexadecimal, byte 0 being the leftmost pair. A character that is not a hex digit
// counts as 0 in its pair and a trailing odd digit is ignored: the window takes what is typed
// as it stands and never reads past the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw::destool {

inline constexpr std::size_t kSingleKeyDigits = 16;  // DES, 8 bytes
inline constexpr std::size_t kTripleKeyDigits = 32;  // two-key triple DES, 16 bytes
inline constexpr std::size_t kBlockDigits = 16;      // one 8-byte block

// What the key and data fields start with.
inline constexpr std::string_view kZeroBlock = "0000000000000000";

// The key filled up on the left with "0" to 16 digits when it has at most 16, else to 32.
// A text longer than 32 is left alone (the window takes at most 32 characters).
std::string NormaliseKey(std::string_view key);

// The data filled up on the right with "0" to whole blocks; empty data is one zero block.
std::string NormaliseData(std::string_view data);

enum class KeyStrength { kGood, kWeak, kSemiWeak };

// The rating of one 8-byte key half, parity bits (bit 0 of each byte) ignored.
KeyStrength RateKeyHalf(const std::uint8_t* half);

// "GOOD", "WEAK" or "SEMI WEAK".
std::string_view StrengthText(KeyStrength strength);

// The texts of the "L" and "R" fields for a key text as NormaliseKey leaves it: the first
// half's rating, and the second half's for a 32-digit key or "N/A" for a shorter one.
struct KeyRating {
  std::string left;
  std::string right;
};
KeyRating RateKey(std::string_view normalisedKey);
inline constexpr std::string_view kNotRated = "N/A";

// Whether a 32-digit key text makes a triple-DES key (else single DES with its first 8 bytes).
bool IsTripleDesKey(std::string_view normalisedKey);

// Encrypts (CBC or ECB) or decrypts the data under the key, both as NormaliseKey and
// NormaliseData leave them, and gives the result as upper-case hex pairs without separators.
// Whole 8-byte blocks are ciphered; a trailing partial block is passed through unchanged.
enum class Direction { kEncrypt, kDecrypt };
std::string Cipher(Direction direction, bool cbc, std::string_view normalisedKey,
                   std::string_view normalisedData);

// Puts `text` at the top of a list of used texts, removing an entry equal to it without
// regard to case first.
void MoveToTop(std::vector<std::string>& list, const std::string& text);

}  // namespace tw::destool
