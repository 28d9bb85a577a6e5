#include "readerlib/BlockCipher.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "readerlib/src/DesCipher.h"

namespace tw {
namespace {

bool KeyFits(int flags, std::span<const std::uint8_t> key) {
  return key.size() >= ((flags & kCipherTripleDes) != 0 ? 16U : 8U);
}

// Callers have checked the key with KeyFits.
DesCipher MakeCipher(int flags, std::span<const std::uint8_t> key, bool decrypt) {
  if ((flags & kCipherTripleDes) != 0) {
    return DesCipher(key.subspan<0, 8>(), key.subspan<8, 8>(), decrypt);
  }
  return DesCipher(key.subspan<0, 8>(), decrypt);
}

// The whole blocks a forward or backward call processes, or -1 when it is refused.
int BlocksToProcess(int flags, std::span<const std::uint8_t> key, const std::uint8_t* input,
                    int count, const std::uint8_t* output) {
  if (!KeyFits(flags, key)) return -1;
  if (count <= 0) return 0;
  if (input == nullptr || output == nullptr) return -1;
  return count / kCipherBlockSize;
}

bool Chained(int flags) { return (flags & kCipherEcb) == 0; }

}  // namespace

std::uint8_t* CipherForward(int flags, std::span<const std::uint8_t> key,
                            const std::uint8_t* input, int count, std::uint8_t* output) {
  const int blocks = BlocksToProcess(flags, key, input, count, output);
  if (blocks < 0) return nullptr;
  if (blocks == 0) return output;

  const DesCipher cipher = MakeCipher(flags, key, (flags & kCipherDecryptDirection) != 0);
  std::uint64_t previous = 0;
  for (int i = 0; i < blocks; ++i) {
    std::uint64_t block = DesCipher::Load(input + i * kCipherBlockSize);
    if (Chained(flags)) block ^= previous;
    previous = cipher.Process(block);
    DesCipher::Store(previous, output + i * kCipherBlockSize);
  }
  return output;
}

std::uint8_t* CipherBackward(int flags, std::span<const std::uint8_t> key,
                             const std::uint8_t* input, int count, std::uint8_t* output) {
  const int blocks = BlocksToProcess(flags, key, input, count, output);
  if (blocks < 0) return nullptr;
  if (blocks == 0) return output;

  const DesCipher cipher = MakeCipher(flags, key, true);
  // From the end, so that in place the previous input block is still there to XOR with.
  for (int i = blocks - 1; i >= 0; --i) {
    std::uint64_t block = cipher.Process(DesCipher::Load(input + i * kCipherBlockSize));
    if (Chained(flags) && i > 0) block ^= DesCipher::Load(input + (i - 1) * kCipherBlockSize);
    DesCipher::Store(block, output + i * kCipherBlockSize);
  }
  return output;
}

bool CipherMac(int flags, std::span<const std::uint8_t> key, const std::uint8_t* input,
               int count, std::span<std::uint8_t, 8> mac) {
  if (!KeyFits(flags, key) || input == nullptr || count < kCipherBlockSize) return false;
  const int blocks = count / kCipherBlockSize;

  const DesCipher cipher = MakeCipher(flags, key, (flags & kCipherDecryptDirection) != 0);
  std::uint64_t chain = 0;
  for (int i = 0; i < blocks; ++i) {
    chain = cipher.Process(chain ^ DesCipher::Load(input + i * kCipherBlockSize));
  }
  DesCipher::Store(chain, mac.data());
  return true;
}

bool RandomBytes(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

int RandomByte() {
  std::uint8_t byte = 0;
  return RandomBytes({&byte, 1}) ? byte : -1;
}

void SecureWipe(void* data, std::size_t size) noexcept {
  if (data != nullptr) explicit_bzero(data, size);
}

}  // namespace tw
