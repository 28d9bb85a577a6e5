#pragma once

#include <cstdint>
#include <vector>

namespace tw::sim {

// Key types of the reader's key store, as the commands number them.
enum class StoredKeyType : std::uint8_t { MyDS = 1, DESFire = 2, Mifare = 3 };

// One entry of a simulated reader's key table, as a test sees it.
struct StoredKey {
  std::uint8_t slot = 0;             // the index "uc", "ia" and "ua" name
  std::uint8_t type = 0;             // 1 my-d S, 2 DESFire, 3 Mifare
  char half = 0;                     // 'A' or 'B' for a my-d S key, 0 otherwise
  std::vector<std::uint8_t> userData;
  std::vector<std::uint8_t> key;     // deciphered: 8 or 16 bytes, 6 for Mifare
  std::uint16_t access = 0;          // access rights, 0000h when added
};

}  // namespace tw::sim
