/*
 * Turns one typed line into a SystemCommand by matching a keyword case-insensitively and filling
 * in the kind plus its sleep time, argument or expectation. Keywords are compared on a lower-cased
 * copy of the trimmed line. Argument and expectation text are cut from the trimmed original, so
 * they keep their case. A line that matches no keyword returns a default-constructed command.
 */
#include "terminal/SystemCommand.h"

#include <limits>

#include "terminal/src/TextUtil.h"

namespace tw {
namespace {

constexpr std::string_view kWhitespace = " \t\r\n";

// Reads an optional sign and then decimal digits up to the first non-digit. The value saturates at
// the uint32 maximum instead of wrapping, and any negative number gives 0. For example, "250ms"
// gives 250, "-5" gives 0, and "99999999999" gives 4294967295.
std::uint32_t LeadingMilliseconds(std::string_view digits) {
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    // Once value has reached kMax, the test stays true for every later digit, so the result stays
    // at kMax.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? 0 : value;
}

}  // namespace

SystemCommand ParseSystemCommand(std::string_view line) {
  const std::string_view typed = text::Trim(line, kWhitespace);
  const std::string lower = AsciiLowerText(typed);
  const auto argumentAfter = [typed](std::size_t keywordLength) {
    return std::string(text::Trim(typed.substr(keywordLength), kWhitespace));
  };

  SystemCommand command;
  if (lower == "::clearview") {
    command.kind = SystemCommandKind::ClearView;
  } else if (text::StartsWith(lower, "::sleep")) {
    command.kind = SystemCommandKind::Sleep;
    // The 7 skips "::sleep", and all whitespace is removed before the digits are read, so "::Sleep
    // 1 000" gives 1000.
    command.sleepMilliseconds =
        LeadingMilliseconds(text::RemoveCharacters(std::string_view(lower).substr(7), kWhitespace));
  } else if (text::StartsWith(lower, "::msg")) {
    command.kind = SystemCommandKind::Message;
    command.argument = argumentAfter(5);
  } else if (text::StartsWith(lower, "::logview")) {
    command.kind = SystemCommandKind::LogView;
    command.argument = argumentAfter(9);
  } else if (text::StartsWith(lower, "::expect")) {
    command.kind = SystemCommandKind::Expect;
    // The 8 skips "::expect", taken from the typed text so the expectation keeps its case.
    command.expectation = ParseExpectation(typed.substr(8));
  }
  return command;
}

}  // namespace tw
