// Splits a text into tokens at any of a set of delimiter characters. Runs of delimiters count
// as one, so empty tokens never appear: a key line "Key =" followed by "Next = 1" pairs "Key"
// with "Next" in the settings format, and the files written in the past rely on that.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tw {

class TextTokenizer {
 public:
  TextTokenizer(std::string_view text, std::string_view delimiters);

  // Skips leading delimiters, returns the characters up to the next delimiter or the end and
  // moves past that delimiter. Nothing once only delimiters are left.
  std::optional<std::string_view> Next();

 private:
  bool IsDelimiter(char c) const { return delimiter_[static_cast<unsigned char>(c)]; }

  std::string_view text_;
  std::array<bool, 256> delimiter_{};
  std::size_t position_ = 0;
};

}  // namespace tw
