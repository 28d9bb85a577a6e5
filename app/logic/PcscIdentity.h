// Version text and device ID of a reader reached through PC/SC, built from its answers to the
// "v" and "rp" control requests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tw {

// Fewer than 8 answer bytes: "Unknown". Otherwise the answer as text, ending at a zero byte.
std::string PcscVersionText(std::span<const std::uint8_t> answer);

// The first byte of each answer (registers 0 to 4 in order) as two upper-case hex digits.
// An empty answer shows as "--" so that a missing byte cannot pass for a real one.
std::string PcscDeviceId(std::span<const std::vector<std::uint8_t>> answers);

}  // namespace tw
