#include "ui/HexInputValidator.h"

#include <string>

#include "ui/HexInputRule.h"
#include "ui/QtText.h"

HexInputValidator::HexInputValidator(QObject* parent) : QValidator(parent) {}

QValidator::State HexInputValidator::validate(QString& input, int& pos) const {
  if (verbatim_.contains(input)) return Acceptable;
  // One byte per UTF-16 unit keeps the caret arithmetic in the edit's own units; anything
  // outside ASCII is never a hex digit.
  std::string text;
  text.reserve(static_cast<std::size_t>(input.size()));
  for (const QChar c : input) {
    text += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
  }
  const tw::HexInputResult result = tw::HexInputRule::Filter(text, pos);
  if (result.changed) {
    input = tw::FromLatin1View(result.text);
    pos = result.caret;
  }
  return Acceptable;
}
