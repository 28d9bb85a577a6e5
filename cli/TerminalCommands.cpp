#include "cli/TerminalCommands.h"

#include <cerrno>
#include <optional>
#include <ostream>

#include "cli/CliOptions.h"
#include "cli/CliTerminal.h"
#include "cli/PcscTerminalLink.h"
#include "cli/SerialTerminalLink.h"
#include "cli/StopSignal.h"
#include "readerlib/InputFile.h"
#include "terminal/MacroFile.h"
#include "terminal/TerminalLine.h"

namespace tw::cli {

namespace {
// Enough passes to be told from "forever" by no one, small enough to stay a plain int.
constexpr long kMaxPasses = 1000000000;
}  // namespace

TerminalRequestParse ParseTerminalRequest(const std::string& command,
                                          const std::vector<std::string>& arguments) {
  TerminalRequestParse result;
  TerminalRequest& request = result.request;
  const bool macro = command == "macro";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--macro-file") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        result.error = "--macro-file needs a PATH";
        return result;
      }
      request.macroFile = arguments[++i];
    } else if (macro && word == "--loop") {
      const auto passes = i + 1 < arguments.size() ? ParseNumber(arguments[i + 1]) : std::nullopt;
      if (!passes || *passes > kMaxPasses) {
        result.error = "--loop takes a number of passes (0: until Ctrl+C)";
        return result;
      }
      request.passes = static_cast<int>(*passes);
      ++i;
    } else if (word.starts_with("--")) {
      // No reader command begins with "--": such a word is a misplaced or mistyped option.
      result.error = "unknown " + command + " option " + word;
      return result;
    } else if (macro) {
      if (!request.macro.empty()) {
        result.error = "macro takes one NAME";
        return result;
      }
      const auto quoted = MacroCallKey(word);
      request.macro = quoted ? *quoted : word;
      if (request.macro.empty()) {
        result.error = "macro needs a NAME";
        return result;
      }
    } else {
      request.lines.push_back(word);
    }
  }
  if (macro && request.macro.empty()) result.error = "macro needs a NAME";
  if (!macro && request.lines.empty()) result.error = "send needs at least one LINE";
  return result;
}

namespace {

// A macro library is hand-made text; even a stress file of 80 000 macros is some 30 MB. A file
// past this limit is refused rather than read into memory.
constexpr std::size_t kMacroFileMaxBytes = 64u * 1024u * 1024u;

// The macros of the request's file, or why they cannot be read. Only `send` may go without a
// macro file: a missing one then gives no macros.
std::optional<std::string> LoadMacros(const TerminalRequest& request, MacroTable& macros) {
  const std::string path = request.macroFile.string();
  const InputFile file = ReadInputFile(path, kMacroFileMaxBytes);
  if (file.ok()) {
    macros = ParseMacroText(file.bytes);
    return std::nullopt;
  }
  const bool missing = file.status == InputFile::Status::kCannotOpen && file.error == ENOENT;
  if (missing && request.macro.empty()) return std::nullopt;
  return "The macro file cannot be used: " + InputFileProblem(file, path, "macro file");
}

}  // namespace

int RunTerminal(TerminalLink& link, const TerminalRequest& request, LogDocument& log,
                std::ostream& out, std::ostream& err) {
  const StopSignal stop;
  CliTerminal terminal(link, log, out, err);
  MacroTable macros;
  if (const auto problem = LoadMacros(request, macros)) {
    err << *problem << '\n';
    return kExitUsage;
  }
  if (!request.macro.empty()) {
    const auto macro = macros.find(request.macro);
    if (macro == macros.end()) {
      err << "No macro \"" << request.macro << "\" in " << request.macroFile.string() << ".\n";
      return kExitUsage;
    }
    terminal.RunMacro(macro->second, request.passes);
    return terminal.ExitCode();
  }
  terminal.SetMacroTable(std::move(macros));
  for (const std::string& line : request.lines) {
    terminal.RunLine(line);
    if (terminal.Finished()) break;
  }
  return terminal.ExitCode();
}

int RunTerminalOnSession(CliSession& session, bool trace, const TerminalRequest& request,
                         LogDocument& log, std::ostream& out, std::ostream& err) {
  if (session.connection().DeviceType() == kDeviceSerial) {
    SerialTerminalLink link(session, trace, err);
    return RunTerminal(link, request, log, out, err);
  }
  PcscTerminalLink link(session);
  return RunTerminal(link, request, log, out, err);
}

}  // namespace tw::cli
