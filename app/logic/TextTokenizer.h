// Splits a text into tokens at any of a set of delimiter characters. Runs of delimiters count
// as one, so empty tokens never appear: a key line "Key =" followed by "Next = 1" pairs "Key"
// with "Next" in the settings format, and the files written in the past rely on that.
#pragma once

#include <optional>
#include <string_view>

namespace tw {

class TextTokenizer {
 public:
  TextTokenizer(std::string_view text, std::string_view delimiters)
      : text_(text), delimiters_(delimiters) {}

  // Skips leading delimiters, returns the characters up to the next delimiter or the end and
  // moves past that delimiter. Nothing once only delimiters are left.
  std::optional<std::string_view> Next();

 private:
  bool IsDelimiter(char c) const { return delimiters_.find(c) != std::string_view::npos; }

  std::string_view text_;
  std::string_view delimiters_;
  std::size_t position_ = 0;
};

}  // namespace tw
