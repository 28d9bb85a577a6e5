// Between exchanges the Terminal polls the reader for answers nobody asked for. A page that
// talks to the reader itself holds a TerminalPause for the length of its exchange, so that the
// poll cannot take the page's answers.
#pragma once

namespace tw {

// What a Terminal offers to be paused. Stopping and starting again are cheap and may repeat.
class TerminalTick {
 public:
  virtual ~TerminalTick() = default;
  virtual void StopTick() = 0;
  virtual void StartTick() = 0;
};

// Stops the tick for its lifetime.
class TerminalPause {
 public:
  explicit TerminalPause(TerminalTick& tick) : tick_(tick) { tick_.StopTick(); }
  ~TerminalPause() { tick_.StartTick(); }
  TerminalPause(const TerminalPause&) = delete;
  TerminalPause& operator=(const TerminalPause&) = delete;

 private:
  TerminalTick& tick_;
};

}  // namespace tw
