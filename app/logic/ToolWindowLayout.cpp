#include "app/logic/ToolWindowLayout.h"

#include <initializer_list>

namespace tw {

ToolWindowLayout ToolWindowLayout::Place(const ScreenRect& mainWindow, int formViewLeft,
                                         ScreenSize terminal, ScreenSize editRegister,
                                         ScreenSize desTool, ScreenSize pcscState,
                                         const ScreenRect& workArea) {
  constexpr int kTerminalGap = 3;
  ToolWindowLayout layout;
  const int terminalRight = formViewLeft - kTerminalGap;
  layout.terminal = {terminalRight - terminal.width, mainWindow.top, terminalRight,
                     mainWindow.bottom};
  layout.editRegister =
      ScreenRect::FromPosition({mainWindow.right, mainWindow.top}, editRegister);
  layout.desTool = ScreenRect::FromPosition(
      {mainWindow.right, mainWindow.top + editRegister.height}, desTool);
  layout.pcscState = {mainWindow.left, mainWindow.top - pcscState.height, mainWindow.right,
                      mainWindow.top};
  for (ScreenRect* window : {&layout.terminal, &layout.editRegister, &layout.desTool, &layout.pcscState}) {
    *window = MovedInside(*window, workArea);
  }
  return layout;
}

ScreenRect ToolWindowLayout::MovedInside(const ScreenRect& window, const ScreenRect& area) {
  ScreenRect moved = window;
  if (moved.right > area.right) moved = moved.WithRight(area.right);
  if (moved.left < area.left) moved = moved.WithLeft(area.left);
  if (moved.bottom > area.bottom) moved = moved.WithBottom(area.bottom);
  if (moved.top < area.top) moved = moved.WithTop(area.top);
  return moved;
}

}  // namespace tw
