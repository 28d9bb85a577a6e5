#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tw::sim {

// Upper-case hex digits, two per byte.
std::string toHex(std::span<const std::uint8_t> bytes);

// Bytes of hex text, two digits per byte, either case. A trailing carriage return stands for
// the byte 0Dh (some commands end their data with one). nullopt for anything else.
std::optional<std::vector<std::uint8_t>> fromHexData(std::string_view text);

}  // namespace tw::sim
