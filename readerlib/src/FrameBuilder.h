// Command frames from host to reader.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tw {

// ASCII framing: the code text followed by the data text, no terminator.
std::vector<std::uint8_t> BuildAsciiFrame(std::string_view code, std::string_view dataText);

// Binary framing: STX, station, LEN = code length + data count, code, data,
// BCC = station ^ LEN ^ every code and data byte, ETX. Empty code and data give no frame, and
// so does a command longer than 255 bytes, which LEN cannot count.
std::vector<std::uint8_t> BuildBinaryFrame(std::uint8_t station, std::string_view code,
                                           std::span<const std::uint8_t> data);

}  // namespace tw
