// Fixed texts of the connection commands, shown exactly as written here.
#pragma once

#include <string_view>

namespace tw {

inline constexpr std::string_view kErrorTitle = "Error";
inline constexpr std::string_view kCannotOpenDevice = "Can not open communication device!";
inline constexpr std::string_view kCannotInitializeReader = "Can not initialize reader!";
inline constexpr std::string_view kCannotOpenReader = "Can not open reader!";

inline constexpr std::string_view kSelectStationText =
    "More than one reader detected on the communication device.";
inline constexpr std::string_view kSelectStationLabel = "Select the station ID:";

}  // namespace tw
