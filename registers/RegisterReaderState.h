// What the register page needs to know about the connection after an open or a close.
#pragma once

#include <cstdint>

#include "readerlib/Pcsc.h"  // device types

namespace tw {

struct RegisterReaderState {
  bool open = false;
  int familyCode = -1;  // -1 before the first open, 0 for an unrecognised firmware
  int deviceType = kDeviceSerial;
  bool asciiFlag = true;           // serial line in ASCII framing
  std::int32_t portBaudRate = 0;   // serial line rate, for the status text
};

}  // namespace tw
