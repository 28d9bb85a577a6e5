#include "CViewRegister.h"

#include "CTagwrightApp.h"

CViewRegister::CViewRegister(CTagwrightApp& app, QWidget* parent)
    : CViewPage(app, tw::PageId::kRegister, parent) {}

void CViewRegister::UpdateForReader() {
  const tw::ReaderConnection& connection = App().Connection();
  // The settings file and the factory defaults need a reader of a known family.
  App().EnableSettingsCommands(connection.IsOpen() && connection.FamilyCode() > 0);
}
