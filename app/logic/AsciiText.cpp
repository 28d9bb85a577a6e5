#include "AsciiText.h"

namespace tw {

std::string RemoveBlanks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (!IsBlank(c)) result.push_back(c);
  }
  return result;
}

}  // namespace tw
