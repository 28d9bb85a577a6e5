#include "cli/commands/DesCommand.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/commands/CliCommand.h"
#include "destool/DesToolLogic.h"
#include "readerlib/BlockCipher.h"

namespace tw::cli {
namespace {

constexpr const char* kDesUsage =
    "usage: tagwright-cli des [--ecb] [--decrypt] KEY DATA\n"
    "       tagwright-cli des --rate KEY";

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The key as the DES tool normalises it, or nullopt after reporting why it is unusable.
std::optional<std::string> CheckedKey(const std::string& key, std::ostream& err) {
  if (key.empty()) {
    err << "des: KEY is empty; give 16 or 32 hex digits\n";
    return std::nullopt;
  }
  for (const char c : key) {
    if (!IsHexDigit(c)) {
      err << "des: KEY may hold only hex digits 0-9 and A-F, not '" << c << "'\n";
      return std::nullopt;
    }
  }
  if (key.size() > destool::kTripleKeyDigits) {
    err << "des: KEY has " << key.size() << " hex digits; at most 32 are allowed\n";
    return std::nullopt;
  }
  return destool::NormaliseKey(key);
}

// The data digits padded to whole blocks, or nullopt after reporting a stray character.
std::optional<std::string> CheckedData(const std::vector<std::string>& words, std::ostream& err) {
  std::string digits;
  for (const std::string& word : words) {
    for (const char c : word) {
      if (std::isspace(static_cast<unsigned char>(c)) != 0) continue;
      if (!IsHexDigit(c)) {
        err << "des: DATA may hold only hex digits and blanks, not '" << c << "'\n";
        return std::nullopt;
      }
      digits += c;
    }
  }
  return destool::NormaliseData(digits);
}

int UsageError(const std::string& problem, std::ostream& err) {
  err << "des: " << problem << '\n' << kDesUsage << '\n';
  return kExitUsage;
}

}  // namespace

int RunDesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool ecb = false;
  bool decrypt = false;
  bool rate = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (arg == "--ecb") {
      ecb = true;
    } else if (arg == "--decrypt") {
      decrypt = true;
    } else if (arg == "--rate") {
      rate = true;
    } else if (arg.starts_with("--")) {
      return UsageError("unknown option " + arg, err);
    } else {
      operands.push_back(arg);
    }
  }

  if (rate) {
    if (ecb || decrypt) return UsageError("--rate takes no --ecb or --decrypt", err);
    if (operands.size() != 1) return UsageError("--rate needs exactly one KEY", err);
    std::optional<std::string> keyText = CheckedKey(operands.front(), err);
    if (!keyText) return kExitUsage;
    const destool::KeyRating rating = destool::RateKey(*keyText);
    SecureWipe(keyText->data(), keyText->size());
    out << "L: " << rating.left << "\nR: " << rating.right << '\n';
    return kExitOk;
  }

  if (operands.size() < 2) return UsageError("needs KEY and DATA", err);
  const std::optional<std::string> dataText =
      CheckedData({operands.begin() + 1, operands.end()}, err);
  if (!dataText) return kExitUsage;
  std::optional<std::string> keyText = CheckedKey(operands.front(), err);
  if (!keyText) return kExitUsage;
  const std::string result =
      destool::Cipher(decrypt ? destool::Direction::kDecrypt : destool::Direction::kEncrypt, !ecb,
                      *keyText, *dataText);
  SecureWipe(keyText->data(), keyText->size());
  out << result << '\n';
  return kExitOk;
}


const CliCommand& DesCommand() {
  static const CliCommand kRow{
      "des", ReaderUse::None, KeepArguments,
      // The key and the data are checked as they are read.
      [](const std::any& parsed, CommandContext& context) {
        return RunDesCommand(std::any_cast<const std::vector<std::string>&>(parsed), context.out, context.err);
      },
      R"usage(  des [--ecb] [--decrypt] KEY DATA
                         DES (16 hex digit KEY) or two-key triple DES (32 digits), CBC with a
                         zero initial vector unless --ecb; shorter keys are left-padded with 0,
                         DATA right-padded with 0 to whole blocks; prints upper-case hex
  des --rate KEY         rates each 8-byte half of KEY (padded as above) against the DES weak
                         and semi-weak keys, parity bits ignored: "L: " and "R: " lines with
                         GOOD, WEAK or SEMI WEAK ("R: N/A" for an 8-byte key)
)usage"};
  return kRow;
}

}  // namespace tw::cli
