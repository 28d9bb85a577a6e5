// The firmware's my-d secure memory codes: "as" authenticates to the card, "z" carries one of
// its memory commands.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "sim/src/CommandOutcome.h"
#include "sim/src/ReaderState.h"

namespace tw::sim {

// Flags, the UID when the flags address a card (40h), then the 12 authentication bytes.
std::optional<CommandOutcome> myDAuthenticate(ReaderState& s, std::span<const std::uint8_t> d);

// L (the bytes after the flags), flags (20h selected card, 40h addressed, +80h MAC), the UID
// when addressed, the card command byte, the page address, the command's data. The address
// comes high byte first in ASCII framing and low byte first in binary framing.
std::optional<CommandOutcome> myDCommand(ReaderState& s, std::span<const std::uint8_t> d);

}  // namespace tw::sim
