// What a page's view and logic may reach of the running program: the one reader connection,
// the log, the Apply Settings state and the Terminal's poll. Nothing else: a page never opens
// the line and never reaches the application object, so its tests run it against a fake
// context.
#pragma once

#include "session/LogSink.h"
#include "session/PageRegistry.h"
#include "session/ReaderConnection.h"
#include "session/TerminalPause.h"

namespace tw {

class PageContext {
 public:
  virtual ~PageContext() = default;

  virtual ReaderConnection& Connection() = 0;
  virtual LogSink& Log() = 0;
  // An edit on the page that Apply Settings should write: on the shown page Apply Settings
  // becomes available, otherwise the page remembers it for when it is shown.
  virtual void MarkChanged(PageId page) = 0;
  // Hold a TerminalPause on it around an exchange of the page's own.
  virtual TerminalTick& Terminal() = 0;
  // A page wrote a reader register itself: the Register page shows its values again and
  // re-reads them from the reader, Apply Settings turns off, and the Register page keeps a
  // pending change so that Apply Settings is available again when it is next shown.
  virtual void RegisterWritten() = 0;
};

}  // namespace tw
