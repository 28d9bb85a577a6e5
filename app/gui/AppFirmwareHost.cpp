#include "app/gui/AppFirmwareHost.h"

#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewPage.h"
#include "readerlib/ReaderApi.h"

void AppFirmwareHost::StopPcscPolling() { app_.Connection().SetPcscPolling(false); }

void AppFirmwareHost::StartPcscPolling() { app_.Connection().SetPcscPolling(true); }

void AppFirmwareHost::FramingSwitchedToBinary() { app_.Connection().FramingSwitchedToBinary(); }

void AppFirmwareHost::ReopenReader() {
  app_.Connection().Reopen();
}

void AppFirmwareHost::ShowRegisterDefaults() {
  CTagwrightView* view = app_.View();
  if (view == nullptr) return;
  if (CViewPage* registers = view->Page(tw::PageId::kRegister)) registers->SetDefaults();
  view->ShowPage(tw::PageId::kRegister);
}
