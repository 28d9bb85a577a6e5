#include "session/TextTokenizer.h"

namespace tw {

TextTokenizer::TextTokenizer(std::string_view text, std::string_view delimiters) : text_(text) {
  for (char c : delimiters) delimiter_[static_cast<unsigned char>(c)] = true;
}

std::optional<std::string_view> TextTokenizer::Next() {
  while (position_ < text_.size() && IsDelimiter(text_[position_])) ++position_;
  if (position_ >= text_.size()) return std::nullopt;
  const std::size_t begin = position_;
  while (position_ < text_.size() && !IsDelimiter(text_[position_])) ++position_;
  const std::string_view token = text_.substr(begin, position_ - begin);
  if (position_ < text_.size()) ++position_;
  return token;
}

}  // namespace tw
