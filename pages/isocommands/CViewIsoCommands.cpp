#include "pages/isocommands/CViewIsoCommands.h"

CViewIsoCommands::CViewIsoCommands(tw::PageContext& context, QWidget* parent)
    : CViewPage(context, tw::PageId::kIsoCommands, parent) {}
