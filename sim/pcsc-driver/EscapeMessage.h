// CCID escape messages as the simulated kind-2 reader sees them: a PC_to_RDR_Escape (6Bh)
// request whose payload starts with A0h, answered by an RDR_to_PC_Escape (83h) message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sim/pcsc-driver/DeviceState.h"

namespace tw::sim::pcsc {

inline constexpr std::size_t kEscapeHeaderSize = 10;

struct EscapeRequest {
  std::uint8_t sequence = 0;
  std::span<const std::uint8_t> command;  // after the A0h mark
};

// nullopt unless: type 6Bh, declared length equal to the bytes after the header, and A0h first.
std::optional<EscapeRequest> ParseEscapeRequest(std::span<const std::uint8_t> message);

// 83h, length (data + 1), slot 0, the request's sequence, status 0, error 0, 0, A0h, data;
// `fault` breaks it on purpose.
std::vector<std::uint8_t> BuildEscapeAnswer(std::uint8_t sequence,
                                            std::span<const std::uint8_t> data,
                                            EscapeFault fault);
// The answer to a request the reader cannot parse: 83h with no payload, status "command
// failed" (40h) and error "command not supported" (00h).
std::vector<std::uint8_t> BuildEscapeRejection(std::uint8_t sequence);

}  // namespace tw::sim::pcsc
