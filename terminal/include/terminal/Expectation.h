// "::expect": a check of the last answer in a macro, so that a macro file can test a reader.
//
//   ::expect TEXT      the answer, as the log shows it, is TEXT (blanks around both ignored)
//   ::expect /REGEX/   some part of the answer matches REGEX (ECMAScript; anchor with ^ and $)
#pragma once

#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::string_view kExpectationFailed = "Expectation failed";

// Longest answer a pattern is matched against: the regex engine recurses per character, and a
// PC/SC answer may run to almost 200 000 characters of hex. A longer answer fails the check.
inline constexpr std::size_t kLongestMatchedAnswer = 4096;

struct Expectation {
  std::string text;                   // TEXT, or the REGEX between the slashes
  std::optional<std::regex> pattern;  // set for /REGEX/
  std::string problem;                // why the line cannot be checked; empty: it can
};

// `argument` is what follows "::expect". No text, a "/" without its closing "/", an empty
// pattern or one that does not compile make a malformed expectation.
Expectation ParseExpectation(std::string_view argument);

// Whether `answer` (none: no answer since the last command was sent) meets the expectation.
// A malformed expectation is never met.
bool ExpectationMet(const Expectation& expectation, const std::optional<std::string>& answer);

// "Expectation failed: expected "TEXT" got "ANSWER"" (or /REGEX/, or "got no answer").
std::string ExpectationFailureText(const Expectation& expectation, const std::optional<std::string>& answer);

// "Malformed expectation "LINE": PROBLEM".
std::string MalformedExpectationText(std::string_view line, const Expectation& expectation);

// "N of M expectations met".
std::string ExpectationSummary(int met, int total);

}  // namespace tw
