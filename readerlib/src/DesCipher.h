// The DES block primitive (FIPS 46-3), single or two-key triple, for one direction.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tw {

class DesCipher {
public:
  using Key = std::span<const std::uint8_t, 8>;

  DesCipher(Key key, bool decrypt);
  // Two-key triple DES: E(k1) D(k2) E(k1), or D(k1) E(k2) D(k1) when decrypting.
  DesCipher(Key k1, Key k2, bool decrypt);
  ~DesCipher();

  DesCipher(const DesCipher&) = delete;
  DesCipher& operator=(const DesCipher&) = delete;

  // The block as a big-endian number: byte 0 is the most significant byte.
  [[nodiscard]] std::uint64_t Process(std::uint64_t block) const;

  [[nodiscard]] static std::uint64_t Load(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
    return value;
  }
  static void Store(std::uint64_t block, std::uint8_t* bytes) {
    for (int i = 7; i >= 0; --i, block >>= 8) bytes[i] = static_cast<std::uint8_t>(block);
  }

private:
  static constexpr int kRounds = 16;
  static constexpr int kWordsPerRound = 2;
  static constexpr int kWordsPerStage = kRounds * kWordsPerRound;

  // Writes one stage of round keys in the order they are applied.
  void Schedule(Key key, bool decrypt, int stage);

  // Up to three stages of round keys, laid out for Process. Only the first stages_ stages are
  // written and read, so the rest is left uninitialised.
  std::array<std::uint32_t, 3 * kWordsPerStage> roundKeys_;
  int stages_ = 0;
};

}  // namespace tw
