/*
 * Runs one parsed command, either once or on several ports at the same time. RunCommandOnce gives
 * each run a fresh LogDocument and CliSession. With a JSON document, it sends text output into a
 * string and copies stderr through KeptLinesBuf so its lines become the report's errors. It then
 * saves the log through SaveLog. RunCommandOnPorts starts one thread per port, each with its own
 * copy of the options and line-prefixing streams that share one mutex. It joins every thread
 * before printing the JSON array and merging the exit codes with WorseExitCode.
 */
#include "cli/CommandRun.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <streambuf>
#include <thread>
#include <utility>
#include <vector>

#include "cli/CliSession.h"
#include "cli/LineStream.h"
#include "cli/StopSignal.h"
#include "terminal/LogDocument.h"

namespace tw::cli {

namespace {

// stderr as it is, with its lines kept for the document: a question without its newline yet
// still shows at once.
class KeptLinesBuf final : public std::streambuf {
 public:
  // With no buffer set, every write comes through overflow or xsputn, so the target sees text at
  // once.
  explicit KeptLinesBuf(std::ostream& target) : target_(target) {}

  // Adds the unfinished last line, such as a question still waiting for its newline.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = lines_;
    if (!pending_.empty()) lines.push_back(pending_);
    return lines;
  }

 protected:
  // A single character goes through xsputn so both paths split lines the same way; eof only
  // reports success.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
    return c;
  }
  // Writes through first, then splits the text on '\n'; the newline itself is not kept in the
  // line.
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    target_.write(text, count);
    for (std::streamsize i = 0; i < count; ++i) {
      if (text[i] == '\n') {
        lines_.push_back(std::exchange(pending_, {}));
      } else {
        pending_ += text[i];
      }
    }
    return count;
  }
  // Makes flush and endl on the wrapping stream reach the target.
  int sync() override {
    target_.flush();
    return 0;
  }

 private:
  std::ostream& target_;
  std::vector<std::string> lines_;
  std::string pending_;
};

// Keeps result unchanged when the command uses no reader, no --log-rtf was given, or the save
// works. A failed save turns success into kExitUsage but keeps an earlier failure: 3 stays 3.
int SaveLog(const CliCommand& command, const CliOptions& options, const LogDocument& log, int result,
            std::ostream& err) {
  if (command.reader == ReaderUse::None || !options.logRtf || log.SaveRtf(*options.logRtf)) return result;
  err << "tagwright-cli: cannot write the log to " << *options.logRtf << '\n';
  return result == kExitOk ? kExitUsage : result;
}

}  // namespace

// Ranks each code by its index in kOrder. A code not in the list gets kOrder.size() (7) and
// kExitOk gets 8, so a=3 (index 4) against b=4 (index 1) returns 4. On a tie, a is returned.
int WorseExitCode(int a, int b) {
  // Worst first; a code not listed ranks just above success.
  constexpr std::array kOrder{kExitUsage, kExitCannotOpen, kExitCannotInitialise, 1, kExitNoAnswer,
                              kExitPageError, kExitExpectationFailed};
  auto rank = [&](int code) {
    if (code == kExitOk) return static_cast<std::ptrdiff_t>(kOrder.size() + 1);
    const auto found = std::find(kOrder.begin(), kOrder.end(), code);
    return found - kOrder.begin();
  };
  return rank(a) <= rank(b) ? a : b;
}

void PrintJson(const Json& document, std::ostream& out) {
  // Indent of 2; non-ASCII text is kept as it is, and bytes that are not valid UTF-8 are replaced.
  out << document.dump(2, ' ', false, Json::error_handler_t::replace) << std::endl;
}

int RunCommandOnce(const CliCommand& command, const std::any& arguments, const CliOptions& options,
                   std::ostream& out, std::ostream& err, Json* document) {
  LogDocument log;
  CliSession session;
  if (document == nullptr) {
    CommandContext context{options, session, log, out, err};
    return SaveLog(command, options, log, command.run(arguments, context), err);
  }

  // Every line on stderr is also kept for the document's "errors".
  KeptLinesBuf errorLines(err);
  std::ostream errorStream(&errorLines);
  // Whatever a command still prints as text is kept, never mixed into the document.
  std::ostringstream text;
  const bool reader = command.reader != ReaderUse::None;
  // With no --port, the port is filled in after the run from the session's device name, such as
  // the simulator's path or a PC/SC reader.
  JsonReport report(options.command, reader && options.port ? *options.port : std::string());
  CommandContext context{options, session, log, text, errorStream, &report};
  int result = command.run(arguments, context);
  result = SaveLog(command, options, log, result, errorStream);
  errorStream.flush();
  if (reader && !options.port && !session.Connection().DeviceName().empty()) {
    report.Document()["port"] = session.Connection().DeviceName();
  }
  report.Finish(result, errorLines.Lines(), text.str());
  *document = std::move(report.Document());
  return result;
}

int RunCommandOnPorts(const CliCommand& command, const std::any& arguments, const CliOptions& options,
                      std::ostream& out, std::ostream& err) {
  // One Ctrl+C handler for all the runs: each stops after its current exchange.
  const StopSignal stop;
  std::mutex outputLock;
  const std::size_t count = options.ports.size();
  // Each thread writes only its own slot, so results and documents need no lock.
  std::vector<int> results(count, kExitOk);
  std::vector<Json> documents(count);
  {
    // The jthreads join when this block ends, before results and documents are read.
    std::vector<std::jthread> runs;
    runs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      runs.emplace_back([&, i] {
        CliOptions one = options;
        one.port = options.ports[i];
        const std::string prefix = options.ports[i] + ": ";
        // Writes each whole line under the shared lock, so lines from different ports never mix
        // within one line.
        auto linesTo = [&outputLock, prefix](std::ostream& target) {
          return [&outputLock, &target, prefix](std::string_view line) {
            const std::lock_guard lock(outputLock);
            target << prefix << line << std::endl;
          };
        };
        LineStreamBuf outLines(linesTo(out));
        LineStreamBuf errLines(linesTo(err));
        std::ostream runOut(&outLines);
        std::ostream runErr(&errLines);
        results[i] = RunCommandOnce(command, arguments, one, runOut, runErr, options.json ? &documents[i] : nullptr);
      });
    }
  }
  if (options.json) PrintJson(Json(documents), out);
  // Success ranks lowest, so any failed run's code wins the fold.
  int worst = kExitOk;
  for (const int result : results) worst = WorseExitCode(worst, result);
  return worst;
}

}  // namespace tw::cli
