#include "terminal/MacroEditRules.h"

#include "terminal/TerminalLine.h"
#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

constexpr std::string_view kNameRefused = ":[]\"\r\n";
constexpr std::string_view kCommandRefused = "[]\"\r\n";

InputCheck Check(std::string_view typed, std::string_view refused) {
  InputCheck check;
  check.refused = typed.find_first_of(refused) != std::string_view::npos;
  check.text = check.refused ? text::RemoveCharacters(typed, refused) : std::string(typed);
  return check;
}

}  // namespace

bool IsValidMacroName(std::string_view name) { return name.find_first_of(kNameRefused) == std::string_view::npos; }

bool IsValidMacroCommand(std::string_view command) {
  return command.find_first_of(kCommandRefused) == std::string_view::npos;
}

InputCheck CheckNameInput(std::string_view typed) { return Check(typed, kNameRefused); }

InputCheck CheckCommandInput(std::string_view typed) { return Check(typed, kCommandRefused); }

std::string MacroCommandCountLabel(std::string_view command) {
  return FormatCountLabel("(Remark)Command:Data", CountCommandLine(command));
}

MacroButtons MacroButtonStates(MacroSelection tree, int selectedCommand, int commandCount) {
  MacroButtons buttons;
  const bool macro = tree == MacroSelection::Macro;
  const bool command = macro && selectedCommand >= 0 && selectedCommand < commandCount;
  buttons.addFolder = buttons.modifyFolder = buttons.deleteFolder = !macro;
  buttons.modifyMacro = buttons.deleteMacro = buttons.addCommand = macro;
  buttons.modifyCommand = buttons.deleteCommand = command;
  buttons.up = command && selectedCommand > 0;
  buttons.down = command && selectedCommand + 1 < commandCount;
  return buttons;
}

}  // namespace tw
