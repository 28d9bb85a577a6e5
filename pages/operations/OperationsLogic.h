// The "Std. Operations" page without its widgets: Mifare login, card block read, write and
// lock, reader register read and write, and the reader's user port.
#pragma once

#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"

namespace tw {

class OperationsLogic final : public CardPageLogic {
 public:
  // Field keys beyond the login's (pages/common/MifareLogin.h).
  static constexpr std::string_view kBlockKey = "Block";
  static constexpr std::string_view kBlockDataKey = "BlockData";
  static constexpr std::string_view kRegisterKey = "Register";
  static constexpr std::string_view kRegisterDataKey = "RegisterData";
  static constexpr std::string_view kUserPortKey = "UserPort";  // the State check box
  static constexpr std::string_view kUserPortValueKey = "UserPortValue";

  // Logged in red when the register write gets no answer within the timeout.
  static constexpr std::string_view kNoRegisterAnswer =
      "No answer received within timeout. Increase timeout.";

  // The question of "Lock"; %s is the Block text.
  static std::string LockQuestion(std::string_view block);

  explicit OperationsLogic(PageContext& context);

  bool FieldEnabled(std::string_view key) const override;

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ExtraDisabledReason(const ActionSpec& action) const override;

 private:
  void WriteRegister();
};

}  // namespace tw
