// The "Key Man." page without its widgets: the reader's protected key table. The user logs in
// with a login key (a mutual DES or triple-DES challenge the page checks itself), and then asks
// for the keys of a type, resets the table, adds, updates or deletes a key (travelling
// enciphered under the login key), changes a key's type and reads or writes its access rights.
// Apart from the login every answer is the Terminal log's: on a serial line the Terminal's poll
// collects it; over PC/SC the page logs it as the Terminal logs a PC/SC exchange.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/common/CardPageLogic.h"

namespace tw {

class CommandData;

class KeyManagementLogic final : public CardPageLogic {
 public:
  // Settings keys, in the order of the section. The four lists hold their item's index as
  // decimal text.
  static constexpr std::string_view kLoginKeyTypeKey = "LoginKeyType";
  static constexpr std::string_view kKeyTypeKey = "KeyType";
  static constexpr std::string_view kLoginKeyIndexKey = "LoginKeyIndex";
  static constexpr std::string_view kLoginKeyKey = "LoginKey";
  static constexpr std::string_view kKeyDataKey = "KeyData";
  static constexpr std::string_view kUserDataKey = "UserData";
  static constexpr std::string_view kMydKeyTypeKey = "mydKeyType";
  static constexpr std::string_view kChangeIndexKey = "ChangeKeyTypeIndex";
  static constexpr std::string_view kNewKeyTypeKey = "NewKeyType";
  static constexpr std::string_view kAccessIndexKey = "AccessRightsIndex";
  static constexpr std::string_view kAccessDataKey = "AccessRightsData";

  static constexpr std::string_view kLogin = "login";
  static constexpr std::string_view kLogout = "logout";
  static constexpr std::string_view kGetStatus = "get-status";
  static constexpr std::string_view kResetTable = "reset-table";
  static constexpr std::string_view kAddKey = "add-key";
  static constexpr std::string_view kDeleteKey = "delete-key";
  static constexpr std::string_view kChangeType = "change-type";
  static constexpr std::string_view kAccessRead = "access-read";
  static constexpr std::string_view kAccessWrite = "access-write";

  // Key types; on the wire the index plus 1.
  enum KeyType : std::size_t { kMyDS = 0, kDesfire = 1, kMifare = 2 };
  static constexpr std::array<std::string_view, 3> kKeyTypeItems{"my-d S", "DESFire", "Mifare"};
  static constexpr std::array<std::string_view, 2> kHalfItems{"A", "B"};

  // The key-data group as each key type shapes it.
  struct KeyTypeShape {
    bool halfEnabled;         // the "T&ype" list (my-d S key A or B)
    std::size_t keyLimit;     // characters of "&Key"
    std::size_t userLimit;    // characters of "&User Data"
    std::string_view layout;  // the user-data layout after "User Data: "
  };
  static const KeyTypeShape& ShapeOf(std::size_t keyType);
  static constexpr std::string_view kUserDataPrefix = "User Data: ";

  // Logged in red when the first step of the login got no challenge.
  static constexpr std::string_view kNoChallenge = "The reader did not answer the login request.";
  static constexpr std::string_view kNoRandom = "No random numbers are available for the login.";
  // What the log shows of a login: the reader proved the same key, or not.
  static constexpr std::string_view kLoggedIn = "L";
  static constexpr std::string_view kLoginFailed = "X";
  // The PC/SC answer buffer of every command.
  static constexpr std::size_t kPcscAnswerSize = 514;

  explicit KeyManagementLogic(PageContext& context);

  // Choosing a "Key &Type" adapts the key data (fill or cut); the other lists take a valid
  // index only. Everything else as the base.
  bool SetField(std::string_view key, std::string_view text) override;
  // The index of a list field (0 when its text is no valid index).
  std::size_t ListIndex(std::string_view key) const;
  // The items of a list field; empty for other fields.
  static std::span<const std::string_view> ListItems(std::string_view key);
  // The characters a field takes now (the key data's depend on the key type).
  std::size_t Limit(std::string_view key) const;
  // "User Data: ..." for the selected key type.
  std::string UserDataLayout() const;
  // "T&ype" only for my-d S keys.
  bool FieldEnabled(std::string_view key) const override;

  // ---- what the buttons send, for the view's tests and the command line ------------------
  // The key record of Add/Upd Key (adding) or Delete Key in the connection's framing.
  CommandData KeyRecord(bool adding, bool ascii) const;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ConnectionDisabledReason(const ActionSpec& action) const override;

 private:
  void Login();
  // Sends one command and, over PC/SC, logs its answer as the Terminal does.
  void SendCommand(std::string_view code, const CommandData& data);
  // One step of the login: the answer's bytes; empty when none came.
  std::vector<std::uint8_t> Exchange(std::string_view code, const CommandData& data);
  void NormaliseAll();
  bool IsPcsc() const;
  bool Ascii() const;
};

}  // namespace tw
