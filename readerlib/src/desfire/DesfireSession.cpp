/*
 * One function-local static store serves the whole program, guarded by SessionMutex.
 * ForgetAllSessions takes that lock and resets every slot.
 */
#include "readerlib/src/desfire/DesfireSession.h"

#include "readerlib/BlockCipher.h"

namespace tw::desfire {

void SlotState::dropAuthentication() {
  SecureWipe(sessionKey.data(), sessionKey.size());
  authenticated = false;
  samSession = false;
  fromSam = false;
  tripleDes = false;
  keyNo = 0;
}

void SessionStore::reset() {
  for (SlotState& s : slots) {
    // The key is wiped before the slot is replaced with defaults.
    s.dropAuthentication();
    s = SlotState{};
  }
  current = 0;
}

SessionStore& ProgramSession() {
  static SessionStore store;
  return store;
}

std::mutex& SessionMutex() {
  static std::mutex mutex;
  return mutex;
}

void ForgetAllSessions() {
  const std::lock_guard lock(SessionMutex());
  ProgramSession().reset();
}

}  // namespace tw::desfire
