// What the Terminal's logic needs from its window.
#pragma once

#include <string_view>

namespace tw {

class TerminalHost {
 public:
  virtual ~TerminalHost() = default;

  // Something the window shows changed: captions, enabling, lists, texts, boxes or the LED.
  // Called at the end of the operation that changed it, also when the change came from outside
  // the window (a reopen, the settings file).
  virtual void TerminalChanged() = 0;

  // "::msg": a modal message box with the text, the title kMacroMessageTitle, an OK button and
  // no icon. The macro and the tick wait until it is closed.
  virtual void ShowMacroMessage(std::string_view text) = 0;

 protected:
  TerminalHost() = default;
  TerminalHost(const TerminalHost&) = default;
  TerminalHost& operator=(const TerminalHost&) = default;
};

}  // namespace tw
