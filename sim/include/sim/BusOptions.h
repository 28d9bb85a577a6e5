#pragma once

#include <string>
#include <vector>

#include "sim/ReaderSpec.h"

namespace tw::sim {

// Readers sharing one simulated serial line.
struct BusOptions {
  std::vector<ReaderSpec> readers{ReaderSpec{}};
  std::string linkPath;          // optional symbolic link to the pseudo-terminal
  bool paceAtLineRate = false;   // send answers at the byte time of the line rate
  // Take the client's bytes at the byte time of the line rate too: a command counts as heard
  // when its last byte would have arrived on a real line (for benchmarks).
  bool paceInputAtLineRate = false;
};

}  // namespace tw::sim
