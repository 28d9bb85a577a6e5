// Which transport a name of the device list stands for.
#pragma once

#include <cstdint>
#include <string_view>

namespace tw {

inline constexpr std::int32_t kDeviceSerial = 0;     // serial line through the reader library
inline constexpr std::int32_t kDeviceMakerPcsc = 1;  // the maker's PC/SC reader (text control)
inline constexpr std::int32_t kDeviceOtherPcsc = 2;  // another PC/SC reader (escape control)

inline constexpr std::string_view kMakerPcscReaderPrefix = "Kro RFID to PC/SC";

// Serial: a device path ("/dev/", exact case, as paths are) or a "comN" name (any case).
// The maker's reader: its PC/SC name prefix, any case. Anything else: another PC/SC reader.
std::int32_t DeviceTypeOf(std::string_view deviceName);

}  // namespace tw
