// Number conversions of texts read from settings files and input fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

// Leading white space, an optional sign, then the leading digits; anything else gives 0.
// Values beyond the 32-bit range saturate.
std::int32_t DecimalValue(std::string_view text);

// Read from the last character backwards, four bits per character: "0"-"9" and "a"-"f" in
// either case give their value, any other character counts 0 but keeps its place. Only the
// last eight characters can reach the 32-bit result.
std::uint32_t HexValue(std::string_view text);

// Low 8 bits of HexValue: "123" gives 23h.
std::uint8_t HexByteValue(std::string_view text);

// Two upper-case digits: 0Ah gives "0A".
std::string HexByteText(std::uint8_t value);

}  // namespace tw
