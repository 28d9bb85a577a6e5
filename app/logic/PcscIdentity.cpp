#include "PcscIdentity.h"

#include <algorithm>
#include <cstdio>

namespace tw {

std::string PcscVersionText(std::span<const std::uint8_t> answer) {
  if (answer.size() < 8) return "Unknown";
  const auto end = std::find(answer.begin(), answer.end(), std::uint8_t{0});
  return std::string(answer.begin(), end);
}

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
