// QString from the logic's std::string texts. The program's fixed texts are UTF-8; reader,
// log and macro texts are single bytes and map one to one onto Latin-1, like the files they
// come from.
#pragma once

#include <QString>
#include <string_view>

namespace tw {

inline QString FromUtf8View(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline QString FromLatin1View(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace tw
