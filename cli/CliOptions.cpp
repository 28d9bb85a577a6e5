/*
 * Turns the argument words into CliOptions: leading words that start with "--" are options, and
 * the first word that does not becomes the command, with every later word as its arguments. Each
 * option sets a flag, takes the next word through valueOf, or takes a word only if one follows
 * through optionalValue. The first problem stops the loop and stays in result.error. Once all
 * words are read, rules that tie options together are checked, each only while no error is set
 * yet.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "cli/commands/CliCommand.h"
#include "session/ManualOpenChoice.h"
#include "sim/CardTypes.h"

namespace tw::cli {

namespace {

// The word that ends an optional operand (the family after --simulate): a command of the table.
bool IsCommandWord(const std::string& word) { return word == "help" || FindCliCommand(word) != nullptr; }

}  // namespace

// Reads a non-negative decimal, or hex after "0x"/"0X": "12" gives 12 and "0x0C" gives 12. "0x"
// alone is read as decimal and fails at the 'x'. "-5", trailing junk, an empty text or an overflow
// give nullopt.
std::optional<long> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Cleared first so an ERANGE left by an earlier call is not taken for this one's overflow.
  errno = 0;
  const long value = std::strtol(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  if (end == nullptr || *end != '\0' || value < 0 || errno == ERANGE) return std::nullopt;
  return value;
}

ParseResult ParseCommandLine(const std::vector<std::string>& words) {
  ParseResult result;
  CliOptions& o = result.options;
  std::size_t i = 0;
  // Moves i onto the value word so the loop's ++i skips it; with no word left it sets the error,
  // which ends the loop.
  auto valueOf = [&](const std::string& option) -> std::optional<std::string> {
    if (i + 1 >= words.size()) {
      result.error = option + " needs a value";
      return std::nullopt;
    }
    return words[++i];
  };
  // An optional value: taken unless the next word is an option or a command.
  auto optionalValue = [&]() -> std::string {
    // Returns {} when no value follows, so an empty result means "none given". For example,
    // "--simulate scan" leaves scan as the command when it is in the command table.
    if (i + 1 < words.size() && !words[i + 1].starts_with("--") && !IsCommandWord(words[i + 1])) {
      return words[++i];
    }
    return {};
  };

  // Stops at the first error, so a later option is never read after a bad one.
  for (; i < words.size() && result.error.empty(); ++i) {
    const std::string& word = words[i];
    if (!word.starts_with("--")) {
      o.command = word;
      o.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (word == "--help" || word == "-h") {
      o.help = true;
    } else if (word == "--port") {
      if (auto v = valueOf(word)) {
        // The same path twice is a usage error; the first distinct --port also becomes o.port.
        if (std::find(o.ports.begin(), o.ports.end(), *v) != o.ports.end()) {
          result.error = "--port " + *v + " is named twice";
        } else {
          if (!o.port) o.port = *v;
          o.ports.push_back(*v);
        }
      }
    } else if (word == "--simulate") {
      const std::string family = optionalValue();
      o.simulateFamily = family.empty() ? kDefaultSimulatedFamily : family;
    } else if (word == "--card") {
      if (auto v = valueOf(word)) {
        // The spec is checked here so a bad card fails as a usage error, but it is kept as the
        // text the user gave.
        const auto spec = sim::parseCardSpec(*v);
        if (!spec.valid) result.error = "--card: " + spec.error;
        else o.simulatedCard = *v;
      }
    } else if (word == "--card-file") {
      if (auto v = valueOf(word)) o.cardFile = *v;
    } else if (word == "--pcsc") {
      o.pcscReader = optionalValue();
    } else if (word == "--baud") {
      if (auto v = valueOf(word)) {
        // Only the rates a manual open offers: another value would be shown as the rate while
        // the line ran at 9600.
        const auto n = ParseNumber(*v);
        const auto& rates = ManualOpenChoice::kBaudRates;
        // A number outside the list, or text that is not a number, gets an error naming every
        // allowed rate.
        if (!n || std::find(rates.begin(), rates.end(), *n) == rates.end()) {
          result.error = "--baud takes one of";
          for (const std::int32_t rate : rates) result.error += " " + std::to_string(rate);
        } else {
          o.baudRate = static_cast<int>(*n);
        }
      }
    } else if (word == "--protocol") {
      if (auto v = valueOf(word)) {
        if (*v == "ascii") o.binaryProtocol = false;
        else if (*v == "binary") o.binaryProtocol = true;
        else result.error = "--protocol takes ascii or binary";
      }
    } else if (word == "--fast") {
      o.fast = true;
    } else if (word == "--station") {
      if (auto v = valueOf(word)) {
        const auto n = ParseNumber(*v);
        // "0xFF" gives 255 and is accepted; "256" is refused.
        if (!n || *n > 255) result.error = "--station takes 0..255";
        else o.station = static_cast<std::uint8_t>(*n);
      }
    } else if (word == "--timeout") {
      if (auto v = valueOf(word)) {
        const auto n = ParseNumber(*v);
        // "0" is refused; the upper bound is 60000 ms.
        if (!n || *n < 1 || *n > 60000) result.error = "--timeout takes 1..60000 ms";
        else o.timeoutMs = static_cast<std::uint32_t>(*n);
      }
    } else if (word == "--trace") {
      o.trace = true;
    } else if (word == "--log-rtf") {
      if (auto v = valueOf(word)) o.logRtf = *v;
    } else if (word == "--settings") {
      if (auto v = valueOf(word)) o.settingsFile = *v;
    } else if (word == "--yes") {
      o.assumeYes = true;
    } else if (word == "--json") {
      o.json = true;
    } else {
      result.error = "unknown option " + word;
    }
  }
  // True when exactly one of --baud and --protocol was given.
  if (result.error.empty() && o.baudRate.has_value() != o.binaryProtocol.has_value()) {
    result.error = "a manual open needs both --baud and --protocol";
  }
  if (result.error.empty() && (o.simulatedCard || o.cardFile) && !o.simulateFamily) {
    result.error = "--card and --card-file go with --simulate";
  }
  // Each bool counts as 0 or 1. Repeated --port words count once, since o.port is a single value;
  // --port together with --pcsc counts 2 and fails.
  const int sources = o.port.has_value() + o.simulateFamily.has_value() + o.pcscReader.has_value();
  if (result.error.empty() && sources > 1) {
    result.error = "name one device: --port, --simulate or --pcsc";
  }
  return result;
}

}  // namespace tw::cli
