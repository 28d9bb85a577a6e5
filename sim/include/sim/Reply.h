#pragma once

#include <cstdint>
#include <vector>

namespace tw::sim {

// One answer of a reader, before framing. In ASCII framing `data` is the answer text without
// its line end; in binary framing it is the answer bytes without the status byte.
struct Reply {
  std::vector<std::uint8_t> data;
  // Sent in front of binary answers by firmware with a status prefix. Bit 0 set = the command
  // failed; bits 1..2 tell how the answer reads (0: hex bytes, 1: a character then hex bytes,
  // 2: text).
  std::uint8_t status = 0;
  // How the answer goes on the line: the reader's framing and rate when it sends it. They can
  // differ from those it runs with afterwards (a reset answers in its new framing, the answer
  // to a bootloader activation goes out before the jump).
  bool binary = false;
  int baudRate = 0;
};

}  // namespace tw::sim
