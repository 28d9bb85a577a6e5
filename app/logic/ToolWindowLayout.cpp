#include "ToolWindowLayout.h"

namespace tw {

ToolWindowLayout ToolWindowLayout::Place(const ScreenRect& mainWindow, int formViewLeft,
                                         ScreenSize terminal, ScreenSize editRegister,
                                         ScreenSize desTool, ScreenSize pcscState) {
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
  return layout;
}

}  // namespace tw
