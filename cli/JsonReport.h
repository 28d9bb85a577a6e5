// The one JSON document of a --json run. Its keys are part of the program's interface (README,
// "Automation output"): "command", "port", then what the command reports, then "exit_code",
// "errors" (every line written to stderr) and "output" (any other text printed; normally
// absent). send, macro and page report the reader's answers as "answers" entries:
//   {"command": "version", "sent": "", "data": "...", "text": true, "status": null,
//    "response_ms": 12.5, "error": null}
// An answer that came without a command (the idle poll) has "command": null.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tw::cli {

using Json = nlohmann::ordered_json;

// Bytes as the Terminal shows them: ASCII text as it is (JSON escapes what it must), other
// bytes as upper-case hex pairs with blanks between.
std::string AnswerText(std::span<const std::uint8_t> bytes, bool text);

class JsonReport {
 public:
  // `command`: the command word; `port`: the device the run uses (empty: none).
  JsonReport(std::string_view command, std::string_view port);

  // The document, for the keys of the command's own result.
  Json& Document() { return document_; }

  // send, macro and page: "answers" and "messages" are present even when nothing came.
  void StartExchangeList();
  void ExchangeStarted(std::string_view command, std::span<const std::uint8_t> data, bool text);
  // An answer: to the last exchange while it has none and has not failed, else an entry of
  // its own (what the reader sent unasked, or late).
  void Answer(std::span<const std::uint8_t> bytes, bool text, std::optional<std::uint8_t> status);
  // An answer a card page logs: nothing new when it is the answer of the last exchange.
  void PageAnswer(std::span<const std::uint8_t> bytes, bool text);
  void ResponseTimed(double milliseconds);
  // The exchange that is running failed (no answer, a PC/SC error, the device has gone);
  // nothing when it has its answer.
  void ExchangeFailed(std::string_view error);
  // "::msg" texts and the messages a page logs.
  void Message(std::string_view text);

  // The run's end: its exit code, the lines it wrote to stderr and any other text it printed.
  void Finish(int exitCode, const std::vector<std::string>& errors, std::string_view otherOutput);

 private:
  Json& Entry();  // the open exchange's entry

  Json document_;
  // The index of the exchange waiting for its answer; none between exchanges.
  std::optional<std::size_t> open_;
  bool answered_ = false;
};

}  // namespace tw::cli
