// Device ID of a reader reached through PC/SC, built from its answers to the "rp" control
// requests. The version text from "v" is the reader library's PcscVersionText.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "readerlib/Pcsc.h"

namespace tw {

// The first byte of each answer (registers 0 to 4 in order) as two upper-case hex digits.
// An empty answer shows as "--" so that a missing byte cannot pass for a real one.
std::string PcscDeviceId(std::span<const std::vector<std::uint8_t>> answers);

}  // namespace tw
