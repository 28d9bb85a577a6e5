#include "session/PcscIdentity.h"

#include <algorithm>
#include <cstdio>

namespace tw {

std::string PcscDeviceId(std::span<const std::vector<std::uint8_t>> answers) {
  std::string id;
  for (const std::vector<std::uint8_t>& answer : answers) {
    if (answer.empty()) {
      id += "--";
      continue;
    }
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(answer.front()));
    id += digits;
  }
  return id;
}

}  // namespace tw
