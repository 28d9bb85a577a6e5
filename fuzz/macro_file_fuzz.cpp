// Feeds arbitrary bytes to the macro-file reader. Whatever the file holds, the macros read
// from it must survive being saved and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "terminal/MacroFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tw::MacroTable table = tw::ParseMacroText(text);
  for (const auto& [name, lines] : table) {
    if (name.empty()) std::abort();
    for (const std::string& line : lines) {
      if (line.empty() || line.find_first_of("\r\n") != std::string::npos) std::abort();
    }
  }
  if (tw::ParseMacroText(tw::FormatMacroText(table)) != table) std::abort();
  return 0;
}
