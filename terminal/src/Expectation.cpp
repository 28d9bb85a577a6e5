#include "terminal/Expectation.h"

#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Shown(const Expectation& expectation) {
  return expectation.pattern ? "/" + expectation.text + "/" : Quoted(expectation.text);
}

}  // namespace

Expectation ParseExpectation(std::string_view argument) {
  Expectation expectation;
  const std::string_view typed = text::Trim(argument, kBlanks);
  if (typed.empty()) {
    expectation.problem = "nothing to expect";
    return expectation;
  }
  if (typed.front() != '/') {
    expectation.text = typed;
    return expectation;
  }
  if (typed.size() < 2 || typed.back() != '/') {
    expectation.problem = "the pattern has no closing /";
    return expectation;
  }
  expectation.text = typed.substr(1, typed.size() - 2);
  if (expectation.text.empty()) {
    // It would match every answer, which checks nothing.
    expectation.problem = "the pattern is empty";
    return expectation;
  }
  try {
    expectation.pattern.emplace(expectation.text, std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    expectation.problem = std::string("the pattern is not a valid regular expression (") + error.what() + ")";
  }
  return expectation;
}

bool ExpectationMet(const Expectation& expectation, const std::optional<std::string>& answer) {
  if (!expectation.problem.empty() || !answer) return false;
  const std::string_view shown = text::Trim(*answer, kBlanks);
  if (!expectation.pattern) return shown == expectation.text;
  if (shown.size() > kLongestMatchedAnswer) return false;
  try {
    return std::regex_search(shown.begin(), shown.end(), *expectation.pattern);
  } catch (const std::regex_error&) {
    // Too complex to decide: not met.
    return false;
  }
}

std::string ExpectationFailureText(const Expectation& expectation, const std::optional<std::string>& answer) {
  std::string text = std::string(kExpectationFailed) + ": expected " + Shown(expectation) + " got ";
  if (!answer) return text + "no answer";
  const std::string_view shown = text::Trim(*answer, kBlanks);
  if (expectation.pattern && shown.size() > kLongestMatchedAnswer) {
    return text + "an answer too long to match (" + std::to_string(shown.size()) + " characters)";
  }
  return text + Quoted(shown);
}

std::string MalformedExpectationText(std::string_view line, const Expectation& expectation) {
  return "Malformed expectation " + Quoted(text::Trim(line, kBlanks)) + ": " + expectation.problem;
}

std::string ExpectationSummary(int met, int total) {
  return std::to_string(met) + " of " + std::to_string(total) + " expectations met";
}

}  // namespace tw
