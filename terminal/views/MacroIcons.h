// The pictures of the macro definitions dialog, drawn at run time: the tree's folder and macro
// icons and the action buttons.
#pragma once

#include <QIcon>

class MacroIcons {
 public:
  // Tree icons, in the dialog's image list order.
  enum class Tree { FolderClosed, FolderOpen, MacroWithCommands, MacroWithoutCommands };
  enum class Action {
    AddMacro, ModifyMacro, DeleteMacro,
    AddFolder, ModifyFolder, DeleteFolder,
    AddCommand, ModifyCommand, DeleteCommand,
    Up, Down,
  };
  enum class SystemCommand { ClearView, LogView, Message, Sleep };

  static QIcon Of(Tree icon);
  static QIcon Of(Action icon);
  static QIcon Of(SystemCommand icon);
};
