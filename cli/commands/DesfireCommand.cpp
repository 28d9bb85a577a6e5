// tagwright-cli desfire ls [--key KEYNO:HEX]: the DESFire card in the field as a tree.
#include <algorithm>
#include <optional>
#include <ostream>

#include "cli/commands/CliCommand.h"
#include "cli/commands/DesfireLister.h"
#include "cli/commands/ReaderTrace.h"

namespace tw::cli {
namespace {

struct ListRequest {
  std::optional<DesfireKey> key;
};

std::string ParseListRequest(const std::vector<std::string>& arguments, std::any& parsed) {
  if (arguments.empty() || arguments[0] != "ls") return "desfire takes the action ls";
  ListRequest request;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] != "--key") return "desfire ls: unknown argument " + arguments[i];
    if (request.key) return "desfire ls: --key given twice";
    if (i + 1 == arguments.size()) return "desfire ls: --key needs KEYNO:HEX";
    DesfireKey key;
    if (std::string problem = ParseDesfireKey(arguments[++i], key); !problem.empty()) return "desfire ls: " + problem;
    request.key = key;
  }
  parsed = request;
  return {};
}

int RunList(const ListRequest& request, CommandContext& context) {
  if (const int opened = context.OpenReader(); opened != kExitOk) return opened;
  ReaderConnection& connection = context.session.Connection();
  if (!HasDesfireLayer(connection.FamilyCode())) {
    context.err << "The reader's firmware (" << connection.VersionText() << ") has no DESFire command layer.\n";
    return kExitUsage;
  }
  connection.SetReceiveMode(kReceiveNormal);
  const auto link = MakeConnectionDesfireLink(connection);
  DesfireLister lister(*link, connection.IsAscii(), context.out);
  const DesfireListOutcome outcome = lister.Run(request.key);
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
      R"usage(  desfire ls [--key KEYNO:HEX]
                         print the DESFire card in the field as a tree: its applications
                         and in each its files with type, size, communication settings
                         and access rights. --key authenticates with key KEYNO (hex) and
                         a DES (16 hex digits) or two-key triple DES key (32) at the card
                         level and in every application first. No answer or no card:
                         exit 3; a part the card refused is shown and exits 6
)usage"};
  return kRow;
}

}  // namespace tw::cli
