// Feeds arbitrary bytes to the key-file reader of mifare dump. A list it accepts must be keys
// that read back the same when written one a line; a list it refuses names a line of the text.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/commands/MifareKeyList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tw::cli::KeyListParse parsed = tw::cli::ParseKeyList(text, "keys");
  if (!parsed.error.empty()) {
    if (!parsed.keys.empty()) std::abort();
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const std::string prefix = "\"keys\" line ";
    if (parsed.error.rfind(prefix, 0) == 0) {
      const std::size_t line = std::stoul(parsed.error.substr(prefix.size()));
      if (line == 0 || line > lines) std::abort();
    } else if (parsed.error != "\"keys\" holds no key.") {
      std::abort();
    }
    return 0;
  }
  std::string written;
  for (const auto& key : parsed.keys) written += tw::cli::KeyText(key) + "\n";
  const tw::cli::KeyListParse again = tw::cli::ParseKeyList(written, "keys");
  if (!again.error.empty() || again.keys != parsed.keys) std::abort();
  return 0;
}
