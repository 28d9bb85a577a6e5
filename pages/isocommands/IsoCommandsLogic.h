// The "ISO Commands" page without its widgets: one button per low-level ISO 14443 A/B or
// ISO 15693 command, each with fixed data. The page has no fields; its settings section is
// written empty.
#pragma once

#include <string>
#include <string_view>

#include "pages/common/CardPageLogic.h"

namespace tw {

class IsoCommandsLogic final : public CardPageLogic {
 public:
  explicit IsoCommandsLogic(PageContext& context);

  // The fixed data of an action as hex text ("RATS": "00"); empty for the others.
  static std::string_view DataOf(std::string_view action);

 protected:
  ActionResult Perform(const ActionSpec& action, PageQuestions& questions) override;
  std::string ExtraDisabledReason(const ActionSpec& action) const override;
};

}  // namespace tw
