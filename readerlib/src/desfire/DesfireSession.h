// What the DESFire command layer keeps between operations: per contact slot the SAM's state,
// the last DESFire authentication with its session key, and the current file parameters.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace tw::desfire {

inline constexpr int kSlotCount = 4;
inline constexpr std::uint8_t kSpeedDefault = 0x11;  // PPS1 until a speed change succeeded

struct SlotState {
  // SAM in this slot
  bool samActive = false;
  int samMode = 0;  // 0 off, 1 SAM does the DESFire crypto, 2 SAM keeps keys, 3 SAM unused
  std::uint8_t speed = kSpeedDefault;
  std::uint8_t sequence = 0;  // T=1 send sequence bit, 00h or 40h

  // Last DESFire authentication
  bool authenticated = false;
  bool samSession = false;  // the SAM holds the session key (mode 1)
  bool fromSam = false;     // made through the SAM (modes 1 and 2)
  bool tripleDes = false;
  std::uint8_t keyNo = 0;
  std::array<std::uint8_t, 16> sessionKey{};

  // Current file parameters (operation 32)
  std::uint8_t fileNo = 0;
  std::uint8_t commSettings = 0;
  std::array<std::uint8_t, 2> access{0xEE, 0xEE};

  // Forgets the authentication; the key bytes are overwritten.
  void dropAuthentication();
};

struct SessionStore {
  std::array<SlotState, kSlotCount> slots;
  int current = 0;

  SlotState& slot() { return slots[static_cast<std::size_t>(current)]; }
  // Back to the state of a fresh program, every session key overwritten.
  void reset();
};

// The program's one session store, and the lock that operations hold while they use it.
SessionStore& ProgramSession();
std::mutex& SessionMutex();
// Resets the store under its lock: what closing a port does.
void ForgetAllSessions();

}  // namespace tw::desfire
