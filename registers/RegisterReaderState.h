// What the register page needs to know about the connection after an open or a close.
#pragma once

#include <cstdint>

#include "readerlib/Pcsc.h"  // device types
#include "session/FirmwareFamily.h"

namespace tw {

struct RegisterReaderState {
  bool open = false;
  FirmwareFamily family = kFamilyNone;
  int deviceType = kDeviceSerial;
  bool asciiFlag = true;           // serial line in ASCII framing
  std::int32_t portBaudRate = 0;   // serial line rate, for the status text
};

}  // namespace tw
