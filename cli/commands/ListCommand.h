// tagwright-cli list: the serial ports and PC/SC readers that could be opened now.
#pragma once

#include <string>
#include <vector>

namespace tw::cli {

// The PC/SC reader names for the device list; empty when pcscd is not running.
std::vector<std::string> ListPcscDeviceNames();

}  // namespace tw::cli
