#include "DeviceType.h"

#include "AsciiText.h"

namespace tw {

std::int32_t DeviceTypeOf(std::string_view deviceName) {
  if (deviceName.starts_with("/dev/") || StartsWithIgnoreCase(deviceName, "com")) {
    return kDeviceSerial;
  }
  if (StartsWithIgnoreCase(deviceName, kMakerPcscReaderPrefix)) return kDeviceMakerPcsc;
  return kDeviceOtherPcsc;
}

}  // namespace tw
