#include "cli/JsonReport.h"

#include <cmath>

#include "readerlib/DataBuffer.h"

namespace tw::cli {

std::string AnswerText(std::span<const std::uint8_t> bytes, bool text) {
  if (!text) return ToHex(bytes, " ");
  std::string shown(bytes.begin(), bytes.end());
  // JSON text must be UTF-8: a byte that is not ASCII is shown as the Terminal's log shows an
  // unprintable one, as its hex pair in angle brackets.
  std::string safe;
  for (const char c : shown) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      safe += c;
    } else {
      safe += "<" + ToHex(std::span(&byte, 1)) + ">";
    }
  }
  return safe;
}

JsonReport::JsonReport(std::string_view command, std::string_view port) {
  document_["command"] = command;
  document_["port"] = port.empty() ? Json(nullptr) : Json(port);
}

void JsonReport::StartExchangeList() {
  if (!document_.contains("answers")) document_["answers"] = Json::array();
  if (!document_.contains("messages")) document_["messages"] = Json::array();
}

void JsonReport::ExchangeStarted(std::string_view command, std::span<const std::uint8_t> data, bool text) {
  StartExchangeList();
  Json entry;
  entry["command"] = command;
  entry["sent"] = AnswerText(data, text);
  entry["data"] = nullptr;
  entry["text"] = nullptr;
  entry["status"] = nullptr;
  entry["response_ms"] = nullptr;
  entry["error"] = nullptr;
  document_["answers"].push_back(std::move(entry));
  open_ = document_["answers"].size() - 1;
  answered_ = false;
}

Json& JsonReport::Entry() { return document_["answers"][*open_]; }

void JsonReport::Answer(std::span<const std::uint8_t> bytes, bool text, std::optional<std::uint8_t> status) {
  StartExchangeList();
  if (!open_ || answered_) {
    // Sent by the reader unasked (the idle poll), or a second answer to one command.
    ExchangeStarted({}, {}, text);
    Entry()["command"] = nullptr;
    Entry()["sent"] = nullptr;
  }
  Json& entry = Entry();
  entry["data"] = AnswerText(bytes, text);
  entry["text"] = text;
  if (status) entry["status"] = ToHex(std::span(&*status, 1));
  answered_ = true;
}

void JsonReport::PageAnswer(std::span<const std::uint8_t> bytes, bool text) {
  StartExchangeList();
  const Json& answers = document_["answers"];
  if (!answers.empty() && answers.back()["data"] == AnswerText(bytes, text)) return;
  Answer(bytes, text, std::nullopt);
}

void JsonReport::ResponseTimed(double milliseconds) {
  if (!open_) return;
  // Hundredths, as the log shows it.
  Entry()["response_ms"] = std::round(milliseconds * 100.0) / 100.0;
}

void JsonReport::ExchangeFailed(std::string_view error) {
  // An exchange that got its answer is over: this failure is another line's.
  if (!open_ || answered_) return;
  if (Entry()["error"].is_null()) Entry()["error"] = error;
  open_.reset();
}

void JsonReport::Message(std::string_view text) {
  StartExchangeList();
  document_["messages"].push_back(AnswerText({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, true));
}

void JsonReport::Finish(int exitCode, const std::vector<std::string>& errors, std::string_view otherOutput) {
  document_["exit_code"] = exitCode;
  Json lines = Json::array();
  for (const std::string& line : errors) {
    lines.push_back(AnswerText({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}, true));
  }
  document_["errors"] = std::move(lines);
  if (!otherOutput.empty()) {
    Json output = Json::array();
    std::size_t start = 0;
    while (start < otherOutput.size()) {
      std::size_t end = otherOutput.find('\n', start);
      if (end == std::string_view::npos) end = otherOutput.size();
      const std::string_view line = otherOutput.substr(start, end - start);
      output.push_back(AnswerText({reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}, true));
      start = end + 1;
    }
    document_["output"] = std::move(output);
  }
}

}  // namespace tw::cli
