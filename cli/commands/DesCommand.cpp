#include "cli/commands/DesCommand.h"

#include <cctype>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/commands/CliCommand.h"
#include "readerlib/BlockCipher.h"
#include "readerlib/DataBuffer.h"

namespace tw::cli {
namespace {

constexpr const char* kDesUsage = "usage: tagwright-cli des [--ecb] [--decrypt] KEY DATA";
constexpr std::size_t kSingleKeyDigits = 16;
constexpr std::size_t kTripleKeyDigits = 32;
constexpr std::size_t kBlockDigits = 2 * kCipherBlockSize;

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::vector<std::uint8_t> HexBytes(std::string_view digits) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(HexPairValue(digits.substr(i, 2)));
  }
  return bytes;
}

// The key as the DES tool normalises it, or nullopt after reporting why it is unusable.
std::optional<std::string> NormaliseKey(const std::string& key, std::ostream& err) {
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
  if (key.size() > kTripleKeyDigits) {
    err << "des: KEY has " << key.size() << " hex digits; at most 32 are allowed\n";
    return std::nullopt;
  }
  const std::size_t width = key.size() <= kSingleKeyDigits ? kSingleKeyDigits : kTripleKeyDigits;
  return std::string(width - key.size(), '0') + key;
}

// The data digits padded to whole blocks, or nullopt after reporting a stray character.
std::optional<std::string> NormaliseData(const std::vector<std::string>& words,
                                         std::ostream& err) {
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
  const std::size_t blocks = digits.empty() ? 1 : (digits.size() + kBlockDigits - 1) / kBlockDigits;
  digits.resize(blocks * kBlockDigits, '0');
  return digits;
}

}  // namespace

int RunDesCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool ecb = false;
  bool decrypt = false;
  std::vector<std::string> operands;
  for (const std::string& arg : args) {
    if (arg == "--ecb") {
      ecb = true;
    } else if (arg == "--decrypt") {
      decrypt = true;
    } else if (arg.starts_with("--")) {
      err << "des: unknown option " << arg << '\n' << kDesUsage << '\n';
      return kExitUsage;
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() < 2) {
    err << "des: needs KEY and DATA\n" << kDesUsage << '\n';
    return kExitUsage;
  }

  const std::optional<std::string> dataText =
      NormaliseData({operands.begin() + 1, operands.end()}, err);
  if (!dataText) return kExitUsage;
  std::optional<std::string> keyText = NormaliseKey(operands.front(), err);
  if (!keyText) return kExitUsage;
  std::vector<std::uint8_t> key = HexBytes(*keyText);
  SecureWipe(keyText->data(), keyText->size());

  std::vector<std::uint8_t> data = HexBytes(*dataText);
  const int flags = (ecb ? kCipherEcb : 0) | (key.size() == 16 ? kCipherTripleDes : 0);
  const int count = static_cast<int>(data.size());
  if (decrypt) {
    CipherBackward(flags, key, data.data(), count, data.data());
  } else {
    CipherForward(flags, key, data.data(), count, data.data());
  }
  SecureWipe(key.data(), key.size());
  out << ToHex(data) << '\n';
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
)usage"};
  return kRow;
}

}  // namespace tw::cli
