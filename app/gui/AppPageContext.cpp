#include "app/gui/AppPageContext.h"

#include "app/gui/CTagwrightApp.h"
#include "app/gui/CTagwrightView.h"
#include "pages/common/CViewPage.h"
#include "terminal/views/CDialogTerminal.h"

tw::ReaderConnection& AppPageContext::Connection() { return app_.Connection(); }

tw::LogSink& AppPageContext::Log() { return app_.Log(); }

void AppPageContext::MarkChanged(tw::PageId page) {
  CViewPage* changed = view_.Page(page);
  if (changed == nullptr) return;
  if (view_.ShownPage() == changed) {
    app_.SetApplyEnabled(true);
  } else {
    changed->SetPendingChanges(true);
  }
}

void AppPageContext::StopTick() {
  if (CDialogTerminal* terminal = app_.Terminal()) terminal->StopTick();
}

void AppPageContext::StartTick() {
  if (CDialogTerminal* terminal = app_.Terminal()) terminal->StartTick();
}

void AppPageContext::RegisterWritten() {
  CViewPage* registers = view_.Page(tw::PageId::kRegister);
  if (registers == nullptr) return;
  // The Register page's update redraws it and reads its values again from the reader.
  registers->UpdateForReader();
  app_.SetApplyEnabled(false);
  registers->SetPendingChanges(true);
}
