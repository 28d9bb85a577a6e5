// tagwright-cli desfire ls [--key-file KEYNO:FILE | --key KEYNO:HEX]: the DESFire card in the
// field as a tree.
#include <algorithm>
#include <optional>
#include <ostream>

#include "cli/commands/CliCommand.h"
#include "cli/commands/DesfireLister.h"
#include "cli/commands/ReaderTrace.h"
#include "cli/commands/SecretInput.h"

namespace tw::cli {
namespace {

constexpr std::size_t kMostKeyDigits = 32;

struct ListRequest {
  // From --key, or with --key-file only its number: the key is read from keyFile when the
  // command runs.
  std::optional<DesfireKey> key;
  std::optional<std::string> keyFile;
};

std::string ParseListRequest(const std::vector<std::string>& arguments, std::any& parsed) {
  if (arguments.empty() || arguments[0] != "ls") return "desfire takes the action ls";
  ListRequest request;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word != "--key" && word != "--key-file") return "desfire ls: unknown argument " + word;
    if (request.key) return "desfire ls: give one --key or --key-file";
    const bool fromFile = word == "--key-file";
    if (i + 1 == arguments.size()) return "desfire ls: " + word + (fromFile ? " needs KEYNO:FILE" : " needs KEYNO:HEX");
    const std::string& value = arguments[++i];
    DesfireKey key;
    if (fromFile) {
      const auto colon = value.find(':');
      if (colon == std::string::npos || colon + 1 == value.size()) {
        return "desfire ls: --key-file takes KEYNO:FILE (e.g. 0:desfire.key)";
      }
      if (std::string problem = ParseDesfireKeyNumber(std::string_view(value).substr(0, colon), key); !problem.empty()) {
        return "desfire ls: --key-file: " + problem;
      }
      request.keyFile = value.substr(colon + 1);
    } else if (std::string problem = ParseDesfireKey(value, key); !problem.empty()) {
      return "desfire ls: " + problem;
    }
    request.key = key;
  }
  parsed = request;
  return {};
}

// The key from the first line of a regular file: 16 or 32 hex digits. Read before the reader
// opens, so that a file that cannot serve sends nothing.
bool ReadKeyFile(const std::string& path, DesfireKey& key, std::ostream& err) {
  SecretText secret;
  bool overlong = false;
  const std::string problem = ReadSecretFile(path, "key file", kMostKeyDigits, secret, overlong, err);
  if (!problem.empty()) {
    err << "tagwright-cli: " << problem << '\n';
    return false;
  }
  if (overlong || !ParseDesfireKeyHex(secret.View(), key)) {
    err << "tagwright-cli: the key file \"" << path << "\" must hold one line of 16 or 32 hex digits\n";
    return false;
  }
  return true;
}

int RunList(const ListRequest& given, CommandContext& context) {
  std::optional<DesfireKey> key = given.key;
  if (given.keyFile && !ReadKeyFile(*given.keyFile, *key, context.err)) return kExitUsage;
  if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
  ReaderConnection& connection = context.session.Connection();
  if (!HasDesfireLayer(connection.FamilyCode())) {
    context.err << "The reader's firmware (" << connection.VersionText() << ") has no DESFire command layer.\n";
    return kExitUsage;
  }
  connection.SetReceiveMode(kReceiveNormal);
  const auto link = MakeConnectionDesfireLink(connection);
  DesfireLister lister(*link, connection.IsAscii(), context.out);
  const DesfireListOutcome outcome = lister.Run(key);
  connection.SetReceiveMode(kReceiveCollect);
  context.out.flush();
  switch (outcome.failure) {
    case DesfireListOutcome::Failure::kNone:
      return outcome.refusals == 0 ? kExitOk : kExitPageError;
    case DesfireListOutcome::Failure::kNoAnswer:
    case DesfireListOutcome::Failure::kNoCard:
      context.err << outcome.message << '\n';
      return connection.LineAlive() ? kExitNoAnswer : kExitCannotOpen;
    case DesfireListOutcome::Failure::kRefused:
      context.err << outcome.message << '\n';
      return kExitPageError;
  }
  return kExitPageError;
}

}  // namespace

const CliCommand& DesfireCommand() {
  static const CliCommand kRow{
      "desfire", ReaderUse::Serial, ParseListRequest,
      [](const std::any& parsed, CommandContext& context) {
        return RunList(std::any_cast<const ListRequest&>(parsed), context);
      },
      R"usage(  desfire ls [--key-file KEYNO:FILE]
                         print the DESFire card in the field as a tree: its applications
                         and in each its files with type, size, communication settings
                         and access rights. --key-file authenticates with key KEYNO (hex)
                         at the card level and in every application first; FILE's first
                         line is a DES (16 hex digits) or two-key triple DES key (32).
                         --key KEYNO:HEX takes the key on the command line, where other
                         users can see it: use --key-file. No answer or no card: exit 3;
                         a part the card refused is shown and exits 6
)usage"};
  return kRow;
}

}  // namespace tw::cli
