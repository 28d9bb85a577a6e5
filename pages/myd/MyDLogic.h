// The "my-d" page without its widgets: authentication to a my-d secure memory card and its
// memory commands, sent through the reader's raw codes "as" and "z" to the card the reader
// selects or, in addressed mode (ISO 15693), to the card of the UID.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"

namespace tw {

class MyDLogic final : public CardPageLogic {
 public:
  static constexpr std::string_view kUidKey = "UID";
  static constexpr std::string_view kAddressedKey = "AdressedMode";
  static constexpr std::string_view kMacKey = "useMAC";
  static constexpr std::string_view kAuthDataKey = "AuthData";
  // The index into Commands() of the drop-down list, as decimal text.
  static constexpr std::string_view kCommandKey = "Command";
  static constexpr std::string_view kBlockKey = "Page";
  static constexpr std::string_view kDataKey = "Data";

  static constexpr std::string_view kAuthenticate = "authenticate";
  static constexpr std::string_view kSend = "send";

  // The authentication data of an emptied field.
  static constexpr std::string_view kEmptyAuthData = "3815813186478727454954";
  static constexpr std::string_view kAuthDataLabel =
      "Data: KeyPage(1) + KeyIndex(1) + CounterPage(2) + DiversificationData(8)";
  // Tool tips of the fields (the buttons' are in their action rows).
  static constexpr std::string_view kUidToolTip =
      "UID of an ISO15693 card. Only valid in addressed mode, dependent on option bytes.";
  static constexpr std::string_view kAddressedToolTip =
      "Enables or disables adressed mode (Only valid for ISO15693 tags).";
  static constexpr std::string_view kMacToolTip = "Enables or disables the use of MAC.";
  // Logged in red when the Command field names no item of the list.
  static constexpr std::string_view kNoCommand = "No my-d command is selected.";

  struct Command {
    std::string_view item;
    std::uint8_t code;
    std::string_view hint;
    std::string_view hintWithMac;
  };
  static const std::array<Command, 7>& Commands();

  explicit MyDLogic(PageContext& context);

  // The selected item of the command list; nullopt when the field names none.
  std::optional<std::size_t> CommandIndex() const;
  // The data hint of the selected command, which follows "use MAC"; empty without a command.
  std::string_view DataHint() const;
  // The UID only while addressed mode is checked.
  bool FieldEnabled(std::string_view key) const override;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ExtraDisabledReason(const ActionSpec& action) const override;

 private:
  void Authenticate();
  void Send();
  void SelectCard();
  // What leaving every field would make of it: the page sends what it shows.
  void NormaliseAll();
};

}  // namespace tw
