// The state of the Terminal's controls as its logic keeps it; the window only mirrors it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tw {

// The check boxes and the Highspeed Select radio buttons.
struct TerminalOptions {
  bool logTiming = false;
  bool debugOutput = false;
  bool broadcast = false;
  bool loop = false;
  bool hideRemarks = false;
  bool automaticSend = false;
  // 0 = 106, 1 = 212, 2 = 424, 3 = 848 kBaud.
  int highSpeedIndex = 3;
};

inline constexpr std::array<std::string_view, 4> kHighSpeedCaptions{"&106", "&212", "&424", "&848 kBaud"};

// Which controls take input. Everything is disabled until a reader is open.
struct TerminalEnabling {
  bool select = false;
  bool continuousRead = false;
  bool stopContinuousRead = false;
  bool antennaOn = false;
  bool antennaOff = false;
  bool reset = false;
  bool highspeedSelect = false;
  bool sendData = false;
  bool debugOutput = false;
  bool logTiming = false;
  bool broadcast = false;
  bool loop = false;

  bool operator==(const TerminalEnabling&) const = default;
};

// The receive LED: idle, data received, data received with the failure bit of its status.
enum class LedState { Dark, Green, Red };

// The buttons above the command line that send one fixed command.
enum class QuickCommand {
  Select,              // "select"
  ContinuousRead,      // "continuous read"
  StopContinuousRead,  // the raw code "."
  AntennaOn,           // "antenna on"
  AntennaOff,          // "antenna off"
  HighspeedSelect,     // "highspeed select" with the parameter byte of the radio buttons
  Reset,               // reset and reopen the reader
};

}  // namespace tw
