// State of the controls that follow the connection: the two open buttons of the device
// toolbar (picture, pressed, enabled) and the connection commands of the Reader menu.
#pragma once

#include <cstdint>

namespace tw {

// Pictures of the device toolbar's bitmap.
inline constexpr int kImageOpened = 0;
inline constexpr int kImageClosed = 1;
inline constexpr int kImageFastOpened = 2;
inline constexpr int kImageFastClosed = 3;

struct ToolButtonState {
  int image = kImageClosed;
  bool pressed = false;
  bool enabled = true;

  friend bool operator==(const ToolButtonState&, const ToolButtonState&) = default;
};

struct ConnectionControls {
  // Only the button that opened the reader closes it; the other one is disabled meanwhile
  // and keeps its closed picture.
  ToolButtonState openClose;      // F5
  ToolButtonState openCloseFast;  // F6
  bool deviceList = true;         // the device combo box
  bool scanPorts = true;          // F8
  bool openManually = true;       // F7
  bool setTimeout = true;
  bool resetCommunication = false;  // Esc

  friend bool operator==(const ConnectionControls&, const ConnectionControls&) = default;
};

ConnectionControls ConnectionControlsFor(bool readerOpen, bool fastOpen, std::int32_t deviceType);

}  // namespace tw
