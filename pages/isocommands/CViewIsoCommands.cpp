#include "CViewIsoCommands.h"

CViewIsoCommands::CViewIsoCommands(CTagwrightApp& app, QWidget* parent) : CViewPage(app, tw::PageId::kIsoCommands, parent) {}
