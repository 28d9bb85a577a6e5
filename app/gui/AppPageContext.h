// The page context of the running program: the application's connection and log, Apply
// Settings of the main window, and the Terminal window's tick.
#pragma once

#include "session/PageContext.h"

class CTagwrightApp;
class CTagwrightView;

class AppPageContext final : public tw::PageContext, private tw::TerminalTick {
 public:
  AppPageContext(CTagwrightApp& app, CTagwrightView& view) : app_(app), view_(view) {}

  tw::ReaderConnection& Connection() override;
  tw::LogSink& Log() override;
  void MarkChanged(tw::PageId page) override;
  tw::TerminalTick& Terminal() override { return *this; }
  void RegisterWritten() override;

 private:
  // The Terminal window is looked up on every call: it may be gone while the program closes.
  void StopTick() override;
  void StartTick() override;

  CTagwrightApp& app_;
  CTagwrightView& view_;
};
