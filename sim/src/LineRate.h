#pragma once

#include <termios.h>

namespace tw::sim {

// Bits per second of a termios speed code; 0 for B0 or an unknown code.
int lineRateOf(speed_t code);
// The termios speed code of a rate; B0 when there is none.
speed_t speedCodeOf(int rate);

}  // namespace tw::sim
