// Fixed texts of the connection commands, shown exactly as written here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view kCannotOpenDevice = "Can not open communication device!";
inline constexpr std::string_view kCannotInitializeReader = "Can not initialize reader!";
inline constexpr std::string_view kCannotOpenReader = "Can not open reader!";

// Said when the serial line hung up or the PC/SC reader or service went away (unplugged,
// simulator or pcscd stopped): no later exchange can succeed, so loops and macros end too.
inline constexpr std::string_view kDeviceGone =
    "The communication device is gone! Close the reader and open it again.";

// Status-bar notices of an open.
inline constexpr std::string_view kReaderDidNotAnswer =
    "The reader did not answer the identification; it is open as an unknown reader.";
inline constexpr std::string_view kScanCancelled = "Open cancelled; the reader stays closed.";

// Status-bar line while the scan tries one rate and framing.
inline std::string ScanProgressText(std::int32_t baudRate, bool binaryFraming) {
  return "Looking for a reader at " + std::to_string(baudRate) + " baud, " +
         (binaryFraming ? "binary" : "ASCII") + " framing... (Esc cancels)";
}

inline constexpr std::string_view kSelectStationText =
    "More than one reader detected on the communication device.";
inline constexpr std::string_view kSelectStationLabel = "Select the station ID:";

}  // namespace tw
