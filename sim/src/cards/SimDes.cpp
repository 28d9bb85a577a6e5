#include "SimDes.h"

// The DES_* block functions are the only OpenSSL interface that takes weak keys (an all-zero
// card key is one); they are kept behind this API level on purpose.
#define OPENSSL_API_COMPAT 0x10100000L
#include <openssl/des.h>

#include <cstring>

namespace sim {

namespace {

DES_key_schedule scheduleOf(const std::uint8_t* key8) {
  DES_cblock keyBlock;
  std::memcpy(keyBlock, key8, 8);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&keyBlock, &schedule);
  return schedule;
}

DesBlock run(std::span<const std::uint8_t> key, const DesBlock& block, int direction) {
  DesBlock out = block;
  if (key.size() != 8 && key.size() != 16) return out;
  DES_cblock input;
  DES_cblock output;
  std::memcpy(input, block.data(), 8);
  DES_key_schedule k1 = scheduleOf(key.data());
  if (key.size() == 8) {
    DES_ecb_encrypt(&input, &output, &k1, direction);
  } else {
    DES_key_schedule k2 = scheduleOf(key.data() + 8);
    DES_ecb3_encrypt(&input, &output, &k1, &k2, &k1, direction);
  }
  std::memcpy(out.data(), output, 8);
  return out;
}

}  // namespace

DesBlock desEncryptBlock(std::span<const std::uint8_t> key, const DesBlock& block) {
  return run(key, block, DES_ENCRYPT);
}

DesBlock desDecryptBlock(std::span<const std::uint8_t> key, const DesBlock& block) {
  return run(key, block, DES_DECRYPT);
}

}  // namespace sim
