// The question asked before registers with a rate above 115200 are written, by the window's
// Apply Settings and by the command-line tool's register writes; "No" is the default answer.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw {

inline constexpr std::string_view kHighBaudRateCaption = "High Baud Rates for USB reader devices";
inline constexpr std::string_view kHighBaudRateQuestion =
    "Attention: Only USB reader devices supporting higher baud rates!\n"
    "You are not able to communicate with serial reader devices any more!\n\n"
    "Do you really want to update the register settings?";

constexpr bool AsksHighBaudRateQuestion(std::int32_t baudRate) { return baudRate > 115200; }

}  // namespace tw
