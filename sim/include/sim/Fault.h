#pragma once

namespace tw::sim {

// Malformed answers a test can ask the simulator to send instead of the next correct ones.
enum class Fault {
  None,
  BadChecksum,     // binary: check byte off by one bit (ASCII answers stay correct)
  WrongAddress,    // binary: address byte 01h instead of 00h (ASCII answers stay correct)
  MissingEnd,      // binary: no ETX; ASCII: no line end
  NoiseBefore,     // binary: stray bytes, a false start byte among them, before the frame;
                   // ASCII: stray line-end characters before the line
  OverlongAnswer,  // binary: data padded with 00h to 256 bytes (LEN 00h);
                   // ASCII: text padded with "Z" to 600 characters before the line end
  Truncated,       // only the first half of the answer is sent
};

}  // namespace tw::sim
