/*
 * Runs the registers subcommand. ParseRegistersRequest turns the words after it into a
 * RegistersRequest. RunRegisters opens the serial reader, reads every register into a
 * RegisterPageLogic through a traced connection, and then lists, saves or changes them. Set,
 * defaults and load all edit the page and end in WriteAndReconnect. It refuses unknown values or a
 * bad baud rate, then writes, resets and reopens the reader, reads everything back into a fresh
 * page and reports each register that differs. RegistersCommand packages parsing and running as
 * one CliCommand entry.
 */
#include "cli/commands/RegistersCommand.h"

#include <optional>
#include <ostream>

#include "cli/commands/CliCommand.h"
#include "cli/commands/RegisterAssignment.h"
#include "cli/commands/RegisterListing.h"
#include "cli/commands/RegisterSettingsFile.h"
#include "cli/commands/TracedRegisterConnection.h"
#include "registers/RegisterPageLogic.h"
#include "session/ConnectionMessages.h"
#include "session/FamilyCode.h"
#include "session/HighBaudQuestion.h"
#include "session/TextValue.h"

namespace tw::cli {
namespace {

using Action = RegistersRequest::Action;

constexpr int kStationSlot = 0;  // "Station ID" is slot 1 of "Reg. 1" in every family
constexpr int kBaudSlot = 1;     // "Baud Rate" is slot 2

// The device type is always serial here. ASCII framing is assumed when the port reports no binary
// protocol, and the family comes from the firmware version string.
RegisterReaderState StateOf(const CliSession& session) {
  RegisterReaderState state;
  state.open = session.IsOpen();
  state.family = FamilyCodeFromVersion(GetFirmwareVersion(session.SerialReader()));
  state.deviceType = kDeviceSerial;
  state.asciiFlag = IsBinaryProtocol(session.SerialPort()) == 0;
  state.portBaudRate = GetBaudRate(session.SerialPort());
  return state;
}

// Calls fn(name, address, value, unknown) for every register the layout has, in the order they
// are written.
template <typename Fn>
void ForEachRegister(const RegisterLayout& layout, const RegisterValues& values, const RegisterMarks& unknown,
                     Fn&& fn) {
  // WriteAndReconnect pairs written and read-back values by their position in this walk, so both
  // passes must visit registers in the same order.
  for (int tab = 0; tab < kRegisterTabs; ++tab) {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      if (const RegisterInfo* info = layout.Plain(tab, slot)) {
        const auto t = static_cast<std::size_t>(tab);
        const auto s = static_cast<std::size_t>(slot);
        fn(std::string(info->label), info->address, values.registers[t][s], unknown.registers[t][s]);
      }
    }
  }
  for (int tab = 0; tab < kProtocolTabs; ++tab) {
    if (const ProtocolRegisterInfo* info = layout.Protocol(tab)) {
      const auto t = static_cast<std::size_t>(tab);
      fn(RegisterPageLogic::ProtocolName(tab), info->address, values.protocol[t], unknown.protocol[t]);
    }
  }
  if (const OperationModeInfo* mode = layout.OperationMode()) {
    fn(std::string(RegisterPageLogic::kOperationModeName), mode->address, values.operationMode[0],
       unknown.operationMode[0]);
  }
}

void ReportUnknown(const std::string& unknown, std::string_view outcome, std::ostream& err) {
  err << "These registers could not be read: " << unknown << ". " << outcome << '\n';
}

// What the page would write is refused when a value is not known (a failed read is never
// written back) or when it cannot reach the reader afterwards.
int CheckBeforeWriting(const RegisterPageLogic& page, bool highBaud, std::ostream& err) {
  // The checks run in order and the first failure wins. Unknown values give kExitNoAnswer; the
  // baud and high-baud checks give kExitUsage. For example, with a highest index of 05, a Baud
  // Rate byte of 07 is refused before anything is sent.
  if (const std::string unknown = page.UnknownRegisterList(); !unknown.empty()) {
    ReportUnknown(unknown, "Nothing was written.", err);
    return kExitNoAnswer;
  }
  const RegisterLayout& layout = page.Layout();
  const std::uint8_t baudIndex = page.Values().registers[0][kBaudSlot];
  if (baudIndex > layout.HighestBaudIndex()) {
    err << "Baud Rate " << HexByteText(baudIndex) << " is not a rate of this reader (00 to "
        << HexByteText(static_cast<std::uint8_t>(layout.HighestBaudIndex())) << "). Nothing was written.\n";
    return kExitUsage;
  }
  // Without --high-baud the page's question is printed and nothing is sent.
  if (page.AsksHighBaudQuestion() && !highBaud) {
    err << kHighBaudRateCaption << ": " << page.Baud() << " Baud.\n"
        << kHighBaudRateQuestion << "\n"
        << "Nothing was written. Give --high-baud to write it.\n";
    return kExitUsage;
  }
  return kExitOk;
}

int WriteAndReconnect(RegisterPageLogic& page, bool highBaud, CliSession& session, LogDocument& log,
                      std::ostream* trace, std::ostream& out, std::ostream& err, JsonReport* json) {
  if (const int refused = CheckBeforeWriting(page, highBaud, err); refused != kExitOk) return refused;

  // A copy of the values is kept for the comparison after the reader is reopened.
  const RegisterValues written = page.Values();
  {
    // The connection exists only for the write, so it is closed before the session resets and
    // reconnects.
    TracedRegisterConnection connection(session.SerialReader(), log, trace);
    page.WriteRegisters(connection);
  }
  // A reader addressed by its station ID answers at the station it has just been given.
  std::optional<std::uint8_t> station;
  if (session.RequestedStation()) station = written.registers[0][kStationSlot];
  // A failed reopen is returned at once, with no read-back.
  if (const int reopened = session.ResetAndReconnect(station, err); reopened != kExitOk) return reopened;

  // A fresh page reads the reopened reader, so the comparison sees what the reader holds, not what
  // the old page was told.
  RegisterPageLogic after;
  TracedRegisterConnection connection(session.SerialReader(), log, trace);
  after.Update(StateOf(session), &connection);
  Json mismatches = Json::array();
  // The new line settings go to the JSON "line" key, or as a text line to out.
  if (json != nullptr) json->Document()["line"] = after.StatusText();
  else out << after.StatusText() << '\n';

  int result = kExitOk;
  // Unknown read-back values are nullopt, which never equals a written byte.
  std::vector<std::optional<std::uint8_t>> readBack;
  ForEachRegister(after.Layout(), after.Values(), after.Unknown(),
                  [&](const std::string&, std::uint8_t, std::uint8_t value, bool unknown) {
                    readBack.push_back(unknown ? std::nullopt : std::optional(value));
                  });
  std::size_t index = 0;
  // Walks the old page's layout. If the reopened reader's layout lists fewer registers, the extra
  // ones find no read-back and are reported as reading nothing, e.g. the fifth written register
  // against four read back.
  ForEachRegister(page.Layout(), written, page.Unknown(),
                  [&](const std::string& name, std::uint8_t address, std::uint8_t value, bool) {
                    const std::size_t at = index++;
                    // Comparing the optional with the written byte matches only a known, equal
                    // value.
                    if (at < readBack.size() && readBack[at] == value) return;
                    const bool read = at < readBack.size() && readBack[at];
                    err << name << " (" << AddressText(address) << ") reads "
                        << (read ? HexByteText(*readBack[at]) : std::string("nothing"))
                        << " after writing " << HexByteText(value) << ".\n";
                    Json mismatch;
                    mismatch["register"] = name;
                    mismatch["address"] = AddressText(address);
                    mismatch["written"] = HexByteText(value);
                    mismatch["read"] = read ? Json(HexByteText(*readBack[at])) : Json(nullptr);
                    mismatches.push_back(std::move(mismatch));
                    // Any mismatch makes the exit code kExitNoAnswer, but every register is still
                    // checked and reported.
                    result = kExitNoAnswer;
                  });
  if (json != nullptr) json->Document()["mismatches"] = std::move(mismatches);
  return result;
}

}  // namespace

// No words, or "list" alone, leave the request as constructed; "list" followed by anything is an
// error.
RegistersRequestParse ParseRegistersRequest(const std::vector<std::string>& arguments) {
  RegistersRequestParse result;
  RegistersRequest& request = result.request;
  if (arguments.empty() || arguments[0] == "list") {
    if (arguments.size() > 1) result.error = "registers list takes no arguments";
    return result;
  }
  const std::string& action = arguments[0];
  if (action == "set") {
    request.action = Action::Set;
  } else if (action == "defaults") {
    request.action = Action::Defaults;
  } else if (action == "save") {
    request.action = Action::Save;
  } else if (action == "load") {
    request.action = Action::Load;
  } else {
    result.error = "unknown registers action " + action + " (list, set, defaults, save, load)";
    return result;
  }

  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // --high-baud is refused for save, where it falls through to the unknown-option branch.
    if (word == "--high-baud" && request.action != Action::Save) {
      request.highBaud = true;
    } else if (word.starts_with("--")) {
      result.error = "unknown option " + word + " for registers " + action;
      return result;
    } else if (request.action == Action::Set) {
      if (!IsAssignmentWord(word)) {
        result.error = "registers set takes NAME=HEX, not \"" + word + "\"";
        return result;
      }
      request.assignments.push_back(word);
    } else if ((request.action == Action::Save || request.action == Action::Load) && request.file.empty()) {
      // The first non-option word is FILE for save and load; a second one, or any such word for
      // defaults, is too many.
      request.file = word;
    } else {
      result.error = "too many arguments for registers " + action;
      return result;
    }
  }
  // Missing operands are checked last, after every word has passed the loop's checks.
  if (request.action == Action::Set && request.assignments.empty()) {
    result.error = "registers set needs at least one NAME=HEX";
  } else if ((request.action == Action::Save || request.action == Action::Load) && request.file.empty()) {
    result.error = "registers " + action + " needs a FILE";
  }
  return result;
}

int RunRegisters(const CliOptions& options, const RegistersRequest& request, CliSession& session,
                 LogDocument& log, std::ostream& out, std::ostream& err, JsonReport* json) {
  RegisterSettingsFile::Loaded loaded;
  // The settings file is read before the reader is opened, so a bad file leaves the reader
  // untouched.
  if (request.action == Action::Load) {
    loaded = RegisterSettingsFile::Load(request.file);
    if (!loaded.error.empty()) {
      err << loaded.error << '\n';
      return kExitUsage;
    }
  }
  if (const int opened = session.Open(options, err); opened != kExitOk) return opened;
  // trace is err only with --trace, and it is passed to each traced connection.
  std::ostream* trace = options.trace ? &err : nullptr;

  RegisterPageLogic page;
  {
    // The first read happens in its own scope, so this connection is gone before the command acts.
    TracedRegisterConnection connection(session.SerialReader(), log, trace);
    page.Update(StateOf(session), &connection);
  }
  page.OnPageShown(true);
  const std::string version = GetFirmwareVersion(session.SerialReader());
  // Without a register table a listing still succeeds, printing only the message, while any
  // writing action fails with kExitUsage.
  if (!page.Layout().HasRegisters()) {
    err << "No register table is known for the firmware \"" << version << "\".\n";
    return request.action == Action::List ? kExitOk : kExitUsage;
  }

  switch (request.action) {
    case Action::List:
      if (json != nullptr) {
        Json& document = json->Document();
        document["reader"] = version;
        document["family_code"] = CodeOf(page.Layout().Family());
        document["line"] = page.StatusText();
        AddRegisters(page, document);
      } else {
        out << "Reader: " << version << '\n'
            << "Family code: " << CodeOf(page.Layout().Family()) << '\n'
            << page.StatusText() << '\n';
        PrintRegisters(page, out);
      }
      // The listing is printed in full first; then the unread registers are named on err and the
      // exit code becomes kExitNoAnswer.
      if (const std::string unknown = page.UnknownRegisterList(); !unknown.empty()) {
        ReportUnknown(unknown, "Their values are shown as ??.", err);
        return kExitNoAnswer;
      }
      return kExitOk;
    case Action::Set: {
      // Every word is resolved before any is applied, so one bad word leaves the page and the
      // reader unchanged.
      std::vector<RegisterAssignment> assignments;
      for (const std::string& word : request.assignments) {
        RegisterAssignmentResult resolved = ResolveAssignment(page.Layout(), word);
        if (!resolved.assignment) {
          err << resolved.error << '\n';
          return kExitUsage;
        }
        assignments.push_back(*resolved.assignment);
      }
      // Assignments are applied in the order given; a Bits assignment merges into the byte
      // page.Values() returns at that moment.
      for (const RegisterAssignment& assignment : assignments) ApplyAssignment(page, assignment);
      return WriteAndReconnect(page, request.highBaud, session, log, trace, out, err, json);
    }
    case Action::Defaults:
      page.SetDefaults();
      return WriteAndReconnect(page, request.highBaud, session, log, trace, out, err, json);
    case Action::Save:
      // A value that was not read must not replace a good one in the file.
      if (const std::string unknown = page.UnknownRegisterList(); !unknown.empty()) {
        ReportUnknown(unknown, "\"" + request.file + "\" was not written.", err);
        return kExitNoAnswer;
      }
      // Save works from the values read in this run; a file error is reported with kExitUsage and
      // nothing more is done.
      if (const std::string error = RegisterSettingsFile::Save(request.file, page.Values()); !error.empty()) {
        err << error << '\n';
        return kExitUsage;
      }
      if (json != nullptr) json->Document()["file"] = request.file;
      return kExitOk;
    case Action::Load:
      // The loaded key/value pairs go through the page's own settings loader, then down the same
      // write path as set.
      page.LoadSettings(loaded.pairs);
      return WriteAndReconnect(page, request.highBaud, session, log, trace, out, err, json);
  }
  return kExitUsage;
}


// The command row is built once, on the first call, and returned by reference.
const CliCommand& RegistersCommand() {
  static const CliCommand kRow{
      "registers", ReaderUse::Serial,
      [](const std::vector<std::string>& arguments, std::any& parsed) {
        // The parsed request is stored even when an error is returned.
        RegistersRequestParse request = ParseRegistersRequest(arguments);
        parsed = std::move(request.request);
        return request.error;
      },
      // It opens the reader itself, once a file to load has been read.
      [](const std::any& parsed, CommandContext& context) {
        return RunRegisters(context.options, std::any_cast<const RegistersRequest&>(parsed), context.session,
                            context.log, context.out, context.err, context.json);
      },
      R"usage(  registers [list]       every register: tab, slot, label, address, value, default; the
                         protocol bits with their labels; the card types. A register that
                         could not be read shows ??, and set, defaults, save and load then
                         write nothing until every register they write has a value (exit 3)
  registers set NAME=HEX... [--high-baud]
                         NAME is a label ("Station ID", "Baud Rate"), "Prot. 1".."Prot. 4",
                         "Operation Mode", an address such as 0C, or a protocol bit label
                         ("Protocol": 1 binary, 0 ASCII). Writes every register, resets the
                         reader and reopens it with a scan, as Apply Settings does; a baud
                         rate above 115200 needs --high-baud. Prints the new line settings.
  registers defaults [--high-baud]
                         write the family's factory values the same way
  registers save FILE    write the [Register] section of a settings file (the rest of an
                         existing FILE is kept)
  registers load FILE [--high-baud]
                         read the [Register] section of FILE and write it as set does
)usage",
      true};
  return kRow;
}

}  // namespace tw::cli
