// The "Ticketing" page without its widgets: Mifare login and the value-block operations (read,
// write, increment, decrement, copy).
#pragma once

#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"

namespace tw {

class TicketingLogic final : public CardPageLogic {
 public:
  // Field keys beyond the login's (pages/common/MifareLogin.h).
  static constexpr std::string_view kBlockKey = "Block";
  static constexpr std::string_view kValueKey = "ValueBlockData";   // the value Write writes
  static constexpr std::string_view kStepKey = "Value";             // Increment / Decrement
  static constexpr std::string_view kDestinationKey = "Destination";

  explicit TicketingLogic(PageContext& context);

 protected:
  std::string Normalised(const FieldSpec& field, std::string_view text) const override;
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
};

}  // namespace tw
