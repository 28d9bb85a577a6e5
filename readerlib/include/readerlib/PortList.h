// The serial ports a user can open a reader on.
#pragma once

#include <string>
#include <vector>

namespace tw {

// Device paths of the serial ports the kernel lists (/sys/class/tty/*/device), without the
// placeholder ttyS ports that have no UART behind them and without ports another program
// holds open exclusively. Sorted. Pseudo-terminals never appear here: the caller adds typed
// paths and the simulator's ports itself.
std::vector<std::string> ListSerialPorts();

// True when the device can be opened for a reader now (exists, is a terminal, nobody else
// holds it). Changes no line settings.
bool CanOpenSerialPort(const std::string& devicePath);

}  // namespace tw
