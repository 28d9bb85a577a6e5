// How the register logic reaches the open reader. The application implements it over the
// serial Reader or the PC/SC control path; tests implement it with a recording fake.
#pragma once

#include <string_view>

#include "readerlib/DataBuffer.h"

namespace tw {

class RegisterConnection {
 public:
  virtual ~RegisterConnection() = default;

  // Sends one command and waits for its answer. On a serial line `name` is a command name the
  // library spells for the family ("read register") or a raw code ("og"); behind PC/SC it is the
  // control-path code ("rp", "wp") and the counted data bytes go out raw. The answer comes back
  // as text in ASCII framing and counted bytes otherwise; a missing answer is empty.
  virtual void Exchange(std::string_view name, const DataBuffer& data, DataBuffer& answer) = 0;

  // Sends one command without waiting; its answer is left for the Terminal to collect.
  virtual void Send(std::string_view name, const DataBuffer& data) = 0;

  // Clears a partly received command in a serial reader before the page writes to it.
  virtual void Resync() = 0;
};

}  // namespace tw
