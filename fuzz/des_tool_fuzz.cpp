// Feeds arbitrary texts to the DES tool's rules, as a user may type them into its fields: the
// first byte picks the mode, the text up to the first newline is the key, the rest the data.
// Filled-up texts keep what was typed, ratings are known words, the result has one hex pair
// per whole data pair, and decrypting an encryption gives the data back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "destool/DesToolLogic.h"
#include "readerlib/DataBuffer.h"

namespace {

namespace des = tw::destool;

bool IsRating(std::string_view text) {
  return text == "GOOD" || text == "WEAK" || text == "SEMI WEAK";
}

bool IsUpperHex(std::string_view text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const bool cbc = (bytes[0] & 1) != 0;
  const auto direction = (bytes[0] & 2) != 0 ? des::Direction::kDecrypt : des::Direction::kEncrypt;
  const std::string_view text(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  const std::size_t newline = text.find('\n');
  const std::string_view typedKey = text.substr(0, newline);
  const std::string_view typedData =
      newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);

  const std::string key = des::NormaliseKey(typedKey);
  if (!key.ends_with(typedKey) || key.size() < des::kSingleKeyDigits) std::abort();
  if (typedKey.size() <= des::kTripleKeyDigits && key.size() != des::kSingleKeyDigits &&
      key.size() != des::kTripleKeyDigits) {
    std::abort();
  }
  const std::string data = des::NormaliseData(typedData);
  if (!data.starts_with(typedData) || data.empty() || data.size() % des::kBlockDigits != 0) {
    std::abort();
  }

  const des::KeyRating rating = des::RateKey(key);
  if (!IsRating(rating.left)) std::abort();
  if (des::IsTripleDesKey(key) ? !IsRating(rating.right) : rating.right != des::kNotRated) {
    std::abort();
  }

  // The texts as typed, not filled up: never read past them.
  const std::string raw = des::Cipher(direction, cbc, typedKey, typedData);
  if (raw.size() != typedData.size() / 2 * 2 || !IsUpperHex(raw)) std::abort();

  const std::string result = des::Cipher(direction, cbc, key, data);
  if (result.size() != data.size() || !IsUpperHex(result)) std::abort();
  const auto back = direction == des::Direction::kEncrypt ? des::Direction::kDecrypt
                                                          : des::Direction::kEncrypt;
  // Non-hex characters count as 0: the round trip gives the data as the cipher read it.
  std::vector<std::uint8_t> read;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    read.push_back(tw::HexPairValue(std::string_view(data).substr(i, 2)));
  }
  if (des::Cipher(back, cbc, key, result) != tw::ToHex(read)) std::abort();
  return 0;
}
