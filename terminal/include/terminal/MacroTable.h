// The macro table: macro key ("folder:name") to its command lines, in order.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tw {

// An empty list is a macro without commands. Ordered by key so that files and lists come out
// the same every time.
using MacroTable = std::map<std::string, std::vector<std::string>>;

}  // namespace tw
