// Which transport a name of the device list stands for. The reader library owns the rule
// (DeviceTypeOf, kDeviceSerial, kDeviceMakerPcsc, kDeviceOtherPcsc, kMakerPcscReaderPrefix), so
// that the application and the PC/SC transport can never disagree about a name:
//  - serial: a device path ("/dev/", exact case, as paths are) or a "comN" name (any case);
//  - the maker's reader: its PC/SC name prefix, any case;
//  - anything else: another PC/SC reader.
#pragma once

#include "readerlib/Pcsc.h"

