// tagwright-cli page SECTION ITEM...: a card page driven as the window drives it. Each ITEM is
// KEY=VALUE (set as loading a settings file sets it, then normalised as leaving the field does)
// or an action (run as pressing its button runs it). After each action the CLI prints what the
// Terminal's idle poll would log, until the line has been quiet for the answer timeout.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ReportingConnection.h"
#include "cli/StopSignal.h"
#include "cli/commands/CliCommand.h"
#include "cli/commands/SecretInput.h"
#include "cli/commands/TerminalCommands.h"
#include "pages/common/CardPageLogics.h"
#include "readerlib/AsciiCase.h"
#include "session/AtomicFileWriter.h"
#include "session/SettingsDocument.h"
#include "session/SettingsSections.h"
#include "terminal/engine/TerminalLogic.h"

namespace tw::cli {

namespace {

struct PageRequest {
  std::string section;
  std::vector<std::string> items;
  bool yes = false;
  std::optional<std::string> csv;  // where the values read go as CSV
  // A file holding the page's login key, so that the key need not appear in the process list.
  std::optional<std::string> keyFile;
};

// The field --key-file fills: the Key management page's login key.
constexpr std::string_view kKeyFileField = "LoginKey";
constexpr std::size_t kMostKeyDigits = 32;

// The page's view of a CLI run: the session's connection, and a log that also prints what the
// page logs: a reader's answer as the Terminal prints answers, errors on stderr, other
// messages on stdout. There is no Terminal tick to pause (the CLI polls only between actions)
// and no Register page to refresh.
class CliPageContext final : public PageContext, private TerminalTick, private LogSink {
 public:
  CliPageContext(ReaderConnection& connection, LogDocument& log, std::ostream& out, std::ostream& err)
      : connection_(connection), log_(log), out_(out), err_(err) {}

  ReaderConnection& Connection() override { return reporting_ ? *reporting_ : connection_; }
  LogSink& Log() override { return *this; }
  void MarkChanged(PageId) override {}
  TerminalTick& Terminal() override { return *this; }
  void RegisterWritten() override {}

  // Prints the answers a page logs; until set, answers are printed as text or hex pairs.
  void SetAnswerPrinter(TerminalHost* printer) { printer_ = printer; }
  // --json: messages go into the document instead of out, with the commands the page sends.
  void SetJson(JsonReport* json) {
    json_ = json;
    if (json_ != nullptr) reporting_.emplace(connection_, *json_);
  }
  // A page logged an error line.
  bool ErrorLogged() const { return errorLogged_; }

 private:
  void StopTick() override {}
  void StartTick() override {}

  void AppendLog(std::string_view text, int colour) override {
    log_.AppendLog(text, colour);
    if (text.empty()) return;
    if (colour == kLogRed) {
      errorLogged_ = true;
      err_ << text << std::endl;
    } else if (colour == kLogBlack) {
      PrintAnswer({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true);
    } else if (json_ != nullptr) {
      json_->Message(text);
    } else {
      out_ << text << std::endl;
    }
  }
  // Bytes a page logs are a reader's answer.
  void AppendLog(std::span<const std::uint8_t> bytes, int colour) override {
    log_.AppendLog(bytes, colour);
    if (!bytes.empty()) PrintAnswer(bytes, false);
  }
  // Printed at the start of the next answer's line, as the log shows it.
  void SetPendingRemark(std::string remark) override {
    log_.SetPendingRemark(remark);
    remark_ = std::move(remark);
  }

  void PrintAnswer(std::span<const std::uint8_t> bytes, bool text) {
    if (!remark_.empty()) out_ << remark_;
    remark_.clear();
    TerminalAnswer answer;
    answer.bytes = bytes;
    answer.text = text;
    if (json_ != nullptr) {
      json_->PageAnswer(bytes, text);
    } else if (printer_ != nullptr) {
      printer_->AnswerLogged(answer);
    } else if (text) {
      out_ << std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) << std::endl;
    } else {
      out_ << ToHex(bytes, " ") << std::endl;
    }
  }

  ReaderConnection& connection_;
  LogDocument& log_;
  std::ostream& out_;
  std::ostream& err_;
  TerminalHost* printer_ = nullptr;
  JsonReport* json_ = nullptr;
  std::string remark_;
  std::optional<ReportingConnection> reporting_;
  bool errorLogged_ = false;
};

// Questions are asked on the terminal; --yes answers them Yes. Without a terminal nothing can
// answer, and the answer is No; so too when several readers run at once (`ask` false), where
// one terminal cannot tell whose question it answers.
class CliQuestions final : public PageQuestions {
 public:
  CliQuestions(bool yes, bool ask, std::ostream& err) : yes_(yes), ask_(ask), err_(err) {}

  bool AskYesNo(std::string_view question) override {
    if (yes_) return true;
    if (!ask_ || isatty(STDIN_FILENO) == 0) {
      unanswered_ = std::string(question);
      return false;
    }
    err_ << question << " [y/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return EqualsIgnoreCase(answer, "y") || EqualsIgnoreCase(answer, "yes");
  }

  // The question no one was there to answer; empty when every question got its answer.
  const std::string& Unanswered() const { return unanswered_; }

 private:
  bool yes_;
  bool ask_;
  std::ostream& err_;
  std::string unanswered_;
};

struct PageItem {
  const FieldSpec* field = nullptr;  // KEY=VALUE
  std::string value;
  const ActionSpec* action = nullptr;
};

bool IsDecimal(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return true;
}

// A list takes its item text (any case) or its index; any other text stands as typed, as an
// editable list does.
std::string ListValue(const FieldSpec& field, const std::string& value) {
  const std::span<const std::string_view> items = ItemsOf(field);
  for (std::string_view item : items) {
    if (EqualsIgnoreCase(item, value)) return std::string(item);
  }
  if (IsDecimal(value)) {
    const auto index = static_cast<std::size_t>(std::stoul(value));
    if (index < items.size()) return std::string(items[index]);
  }
  return value;
}

std::string SectionList() {
  std::string list;
  for (const CardPageLogicRow& row : CardPageLogicRows()) {
    if (!list.empty()) list += ", ";
    list += InfoOf(row.id).section;
  }
  return list;
}

std::string ParsePage(const std::vector<std::string>& arguments, std::any& parsed) {
  PageRequest request;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--yes") {
      request.yes = true;
    } else if (word == "--csv") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) return "--csv needs a FILE";
      request.csv = arguments[++i];
    } else if (word == "--key-file") {
      if (i + 1 >= arguments.size()) return "--key-file needs a FILE";
      request.keyFile = arguments[++i];
    } else if (word.starts_with("--")) {
      return "unknown page option " + word;
    } else if (request.section.empty()) {
      request.section = word;
    } else {
      request.items.push_back(word);
    }
  }
  if (request.section.empty()) return "page needs a SECTION: " + SectionList();
  if (FindCardPageLogic(request.section) == nullptr) {
    return "no page has the section " + request.section + "; sections: " + SectionList();
  }
  if (request.items.empty()) return "page needs at least one ITEM (KEY=VALUE or an action)";
  if (request.keyFile) {
    const CardPageLogicRow* row = FindCardPageLogic(request.section);
    if (row->id != PageId::kKeyManagement) return "--key-file works with the KeyManagement page only";
  }
  parsed = std::move(request);
  return {};
}

// The items resolved against the page, or the usage error of the first that is neither a key
// nor an action of it.
std::optional<std::vector<PageItem>> ResolveItems(const CardPageLogic& page,
                                                  const std::vector<std::string>& words,
                                                  std::ostream& err) {
  std::vector<PageItem> items;
  for (const std::string& word : words) {
    PageItem item;
    if (const auto equals = word.find('='); equals != std::string::npos) {
      item.field = page.FindField(word.substr(0, equals));
      item.value = word.substr(equals + 1);
      if (item.field == nullptr) {
        err << "tagwright-cli: the " << InfoOf(page.Id()).section << " page has no key "
            << word.substr(0, equals) << '\n';
        return std::nullopt;
      }
      if (item.field->kind == FieldKind::kHexList) item.value = ListValue(*item.field, item.value);
    } else {
      item.action = page.FindAction(word);
      if (item.action == nullptr) {
        err << "tagwright-cli: the " << InfoOf(page.Id()).section << " page has no action "
            << word << '\n';
        return std::nullopt;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Loads every card page's section from a settings file saved by the program.
bool LoadSettingsFile(const std::string& path, std::vector<std::unique_ptr<CardPageLogic>>& pages,
                      std::ostream& err) {
  SettingsSections sections;
  for (auto& page : pages) sections.Attach(*page);
  // The window loads only with a reader open; here the reader opens after the file is read,
  // so that a file that cannot be used touches no device.
  const SettingsDocument::Result result = SettingsDocument(sections).Open(path, true);
  for (auto& page : pages) sections.Detach(*page);
  if (result.ok()) return true;
  err << "tagwright-cli: " << result.message << '\n';
  return false;
}

// The login key from the first line of a regular file: 16 or 32 hex digits. The key is set
// before any KEY=VALUE item and before the reader opens.
bool SetKeyFromFile(CardPageLogic& page, const std::string& path, std::ostream& err) {
  SecretText secret;
  bool overlong = false;
  const std::string problem = ReadSecretFile(path, "key file", kMostKeyDigits, secret, overlong, err);
  if (!problem.empty()) {
    err << "tagwright-cli: " << problem << '\n';
    return false;
  }
  const std::string_view key = secret.View();
  const bool hex = std::all_of(key.begin(), key.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
  if (overlong || !hex || (key.size() != 16 && key.size() != kMostKeyDigits)) {
    err << "tagwright-cli: the key file \"" << path << "\" must hold one line of 16 or 32 hex digits\n";
    return false;
  }
  page.SetField(kKeyFileField, key);
  page.LeaveField(kKeyFileField);
  return true;
}

int RunPage(const std::any& parsed, CommandContext& context) {
  const auto& request = std::any_cast<const PageRequest&>(parsed);
  ConnectionManager& connection = context.session.Connection();
  CliPageContext pageContext(connection, context.log, context.out, context.err);
  pageContext.SetJson(context.json);
  if (context.json != nullptr) context.json->StartExchangeList();

  // Every card page, so that a settings file sets each of them as the window would.
  std::vector<std::unique_ptr<CardPageLogic>> pages;
  CardPageLogic* page = nullptr;
  const CardPageLogicRow* row = FindCardPageLogic(request.section);
  for (const CardPageLogicRow& each : CardPageLogicRows()) {
    pages.push_back(each.make(pageContext));
    if (each.id == row->id) page = pages.back().get();
  }
  const auto items = ResolveItems(*page, request.items, context.err);
  if (!items) return kExitUsage;
  if (context.options.settingsFile && !LoadSettingsFile(*context.options.settingsFile, pages, context.err)) {
    return kExitUsage;
  }
  if (request.keyFile && !SetKeyFromFile(*page, *request.keyFile, context.err)) return kExitUsage;

  if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
  page->UpdateForReader();
  // What the page sends unasked is collected by the Terminal's idle poll, as in the window.
  ConsoleTerminal terminal(context.session, context.options.trace, context.log, context.out, context.err);
  terminal.SetJson(context.json);
  pageContext.SetAnswerPrinter(&terminal);
  const std::chrono::milliseconds quiet(connection.TimeoutMs());

  const StopSignal stop;
  CliQuestions questions(request.yes || context.options.assumeYes, context.options.ports.size() <= 1, context.err);
  for (const PageItem& item : *items) {
    if (item.field != nullptr) {
      page->SetField(item.field->key, item.value);
      page->LeaveField(item.field->key);
      continue;
    }
    if (!page->IsEnabled(item.action->name)) {
      context.err << "tagwright-cli: " << item.action->name << " is disabled: "
                  << page->DisabledReason(item.action->name) << '\n';
      return kExitUsage;
    }
    const ActionResult result = page->Run(item.action->name, questions);
    if (result == ActionResult::kDeclined && !questions.Unanswered().empty()) {
      context.err << "tagwright-cli: " << item.action->name << " asks \"" << questions.Unanswered()
                  << "\" and there is no terminal to answer it; nothing was sent (--yes answers Yes)\n";
      return kExitUsage;
    }
    terminal.CollectUntilQuiet(quiet);
    // A card read into the page: its fields, as KEY=VALUE items this verb takes back.
    if (page->FilledFields()) {
      if (context.json != nullptr) {
        Json& fields = context.json->Document()["fields"] = Json::object();
        for (const FieldSpec& field : page->Fields()) fields[std::string(field.key)] = page->Field(field.key);
      } else {
        for (const FieldSpec& field : page->Fields()) {
          context.out << field.key << '=' << page->Field(field.key) << '\n';
        }
        context.out.flush();
      }
    }
    // The device has gone (its exit code), or Ctrl+C ended the run.
    if (terminal.Finished()) {
      if (terminal.ExitCode() != kExitOk) return terminal.ExitCode();
      break;
    }
  }
  if (request.csv) {
    // Values read by the run (KSW get-temp), written as the diagram's Save Values writes them.
    const auto csv = page->ValuesCsv();
    if (!csv) {
      context.err << "tagwright-cli: --csv: no values were read (the KSW page's get-temp reads them)\n";
      return kExitPageError;
    }
    const AtomicFileWriter::Result written = AtomicFileWriter::Replace(*request.csv, *csv, AtomicFileWriter::Links::kRefuse);
    if (!written.ok) {
      context.err << "tagwright-cli: --csv " << *request.csv << ": " << written.message << '\n';
      return kExitPageError;
    }
  }
  return pageContext.ErrorLogged() ? kExitPageError : kExitOk;
}

// "label word word ..." indented under its page, wrapped before the 90th column.
std::string WrappedList(std::string_view label, const std::vector<std::string>& words) {
  constexpr std::size_t kWidth = 90;
  const std::string indent(29, ' ');
  const std::string continuation(indent.size() + label.size(), ' ');
  std::string text;
  std::string line = indent + std::string(label);
  bool first = true;
  for (const std::string& word : words) {
    if (!first && line.size() + 1 + word.size() > kWidth) {
      text += line + "\n";
      line = continuation;
      first = true;
    }
    line += (first ? "" : " ") + word;
    first = false;
  }
  return text + line + "\n";
}

// The help text's lines for each card page: its section, keys and actions.
std::string PageUsage() {
  std::string usage = R"usage(  page [--yes] [--csv FILE] [--key-file FILE] SECTION ITEM...
                         drive a card page as its window does. SECTION (any case):
                         a page's settings section. Each ITEM, left to right, is
                         KEY=VALUE (set as a settings file sets it, then padded as
                         leaving the field pads it; a list takes its item or its index)
                         or an ACTION (pressed as its button; a disabled one exits 2
                         naming the rule). After each action the answers the Terminal
                         would log are printed until the line is quiet for the timeout.
                         --settings FILE (before the command) first loads every page's
                         section from a settings file. An action that reads a card into
                         the page (Wiegand read) then prints the page's KEY=VALUE items.
                         A question (block-lock) is asked on the terminal; --yes
                         answers Yes; with neither nothing is sent. KSW get-temp prints
                         the value lines; --csv FILE also writes them as CSV with a
                         header. --key-file FILE (KeyManagement): the login key, 16 or
                         32 hex digits on the first line of a regular file, kept out of
                         the process list. Exit 6 when the page logged an error line.
)usage";
  // The pages only describe themselves here: nothing is opened and nothing is logged.
  ConnectionManager closed;
  LogDocument log;
  CliPageContext context(closed, log, std::cout, std::cerr);
  for (const CardPageLogicRow& row : CardPageLogicRows()) {
    const std::unique_ptr<CardPageLogic> page = row.make(context);
    usage += "                           " + std::string(InfoOf(row.id).section) + "\n";
    std::vector<std::string> keys;
    for (const FieldSpec& field : page->Fields()) {
      keys.push_back(std::string(field.key) + (field.kind == FieldKind::kCheck ? "=0|1" : ""));
    }
    if (!keys.empty()) usage += WrappedList("keys:    ", keys);
    std::vector<std::string> actions;
    for (const ActionSpec& action : page->Actions()) actions.emplace_back(action.name);
    usage += WrappedList("actions: ", actions);
  }
  return usage;
}

}  // namespace

const CliCommand& PageCommand() {
  static const std::string kUsage = PageUsage();
  static const CliCommand kRow{"page", ReaderUse::SerialOrPcsc, &ParsePage, &RunPage, kUsage, true};
  return kRow;
}

}  // namespace tw::cli
