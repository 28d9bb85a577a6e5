// Where the floating windows start, around the main window (screen pixels).
#pragma once

#include "ui/ScreenGeometry.h"

namespace tw {

struct ToolWindowLayout {
  ScreenRect terminal;      // left of the form, as high as the main window
  ScreenRect editRegister;  // right of the main window, top aligned
  ScreenRect desTool;       // right of the main window, below the Edit Register window
  ScreenRect pcscState;     // above the main window, as wide as it

  // formViewLeft: the form view's left edge on the screen. workArea: the screen's available
  // area. Each window is placed around the main window first, then moved (not resized) just
  // far enough to lie fully inside the work area; one larger than the area keeps its top left
  // corner inside it.
  static ToolWindowLayout Place(const ScreenRect& mainWindow, int formViewLeft,
                                ScreenSize terminal, ScreenSize editRegister,
                                ScreenSize desTool, ScreenSize pcscState,
                                const ScreenRect& workArea);

  // The rectangle moved the least distance that puts it inside the area (see Place).
  static ScreenRect MovedInside(const ScreenRect& window, const ScreenRect& area);
};

}  // namespace tw
