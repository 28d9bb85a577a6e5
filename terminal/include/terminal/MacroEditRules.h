// Rules of the "Macro definitions" dialog that do not need the macro table: what may be typed,
// the count label, which buttons are enabled, the system command picker.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view kInputErrorTitle = "Input Error";
inline constexpr std::string_view kNameCharactersRefused =
    "\":[]\"\" are not allowed within the folder/macro name!";
inline constexpr std::string_view kCommandCharactersRefused = "\"[]\"\" are not allowed within a command!";

// ":", "[", "]" and the double quote delimit keys in the macro file and mark macro calls; line
// ends would split the file's lines. None may be part of a folder or macro name.
bool IsValidMacroName(std::string_view name);
// "[", "]", the double quote and line ends may not be part of a command line.
bool IsValidMacroCommand(std::string_view command);

struct InputCheck {
  std::string text;      // the text with the refused characters removed
  bool refused = false;  // show the message (title kInputErrorTitle), put the caret at the end
};
InputCheck CheckNameInput(std::string_view typed);
InputCheck CheckCommandInput(std::string_view typed);

// The label above the command edit, e.g. "(Remark)Command:Data(10:1)".
std::string MacroCommandCountLabel(std::string_view command);

enum class MacroSelection { Nothing, Folder, Macro };

struct MacroButtons {
  bool addMacro = true;
  bool modifyMacro = false;
  bool deleteMacro = false;
  bool addFolder = false;
  bool modifyFolder = false;
  bool deleteFolder = false;
  bool addCommand = false;
  bool modifyCommand = false;
  bool deleteCommand = false;
  bool up = false;
  bool down = false;
};

// `selectedCommand` is the row in the command list, -1 for none.
MacroButtons MacroButtonStates(MacroSelection tree, int selectedCommand, int commandCount);

// Items of the system command picker; choosing one puts "::" and the item into the edit.
inline constexpr std::array<std::string_view, 4> kSystemCommandTemplates{"clearview", "logviewlog.txt", "msg",
                                                                        "sleep1"};

}  // namespace tw
