// Why a serial port could not be opened, and what the system knows about each port.
#pragma once

#include <string>
#include <vector>

namespace tw {

// One line naming the cause of a failed serial open, for the line after "Can not open
// communication device!": no such device (and the ports that exist), permission denied (with
// the group and how to join it), busy (the program and PID holding it), probed by a modem
// manager, not a serial device. Empty when the port opens now and no cause can be named.
// The path only ever reaches system calls, never a shell; it is shown with control
// characters masked.
std::string DiagnoseSerialOpenFailure(const std::string& devicePath);

// What sysfs knows about one serial port, for a detailed port list. Fields the system does
// not know stay empty.
struct SerialPortDetails {
  std::string path;
  std::string driver;
  std::string usbVendorId;
  std::string usbProductId;
  std::string manufacturer;
  std::string product;
  std::string serialNumber;
  bool canOpen = false;
  // Why the port can not be opened now; empty when it can.
  std::string problem;
};

// Every serial port the kernel lists (without placeholder ttyS ports), openable or not. Sorted.
std::vector<SerialPortDetails> DescribeSerialPorts();

}  // namespace tw
