// Answers a page's questions with one fixed answer and keeps what was asked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/common/CardPageLogic.h"

namespace tw::testing {

class FixedAnswers final : public PageQuestions {
 public:
  explicit FixedAnswers(bool yes) : yes_(yes) {}
  bool AskYesNo(std::string_view question) override {
    asked.emplace_back(question);
    return yes_;
  }
  std::vector<std::string> asked;

 private:
  bool yes_;
};

}  // namespace tw::testing
