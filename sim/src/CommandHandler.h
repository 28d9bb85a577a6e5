#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/src/CommandOutcome.h"
#include "sim/src/CommandSet.h"
#include "sim/src/ReaderState.h"

namespace tw::sim {

// The firmware's behaviour for each action, independent of framing. The caller holds the
// state's lock. nullopt means the reader does not answer.
class CommandHandler {
 public:
  static std::optional<CommandOutcome> run(ReaderState& state, Action action,
                                           std::span<const std::uint8_t> data,
                                           std::chrono::steady_clock::time_point now);
  // Answer to a code the firmware does not know, in the given framing.
  static std::optional<CommandOutcome> unknown(const ReaderState& state, bool binaryFraming);
};

}  // namespace tw::sim
