#include <winscard.h>

#include <algorithm>
#include <string>
#include <vector>

#include "readerlib/Pcsc.h"

namespace tw {

std::vector<std::string> ListPcscReaders() {
  std::vector<std::string> names;
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
    return names;
  }
  // A reader may come or go between the two calls; try again a few times before giving up.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD size = 0;
    if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0) break;
    std::vector<char> buffer(size);
    const LONG rv = SCardListReaders(context, nullptr, buffer.data(), &size);
    if (rv == SCARD_E_INSUFFICIENT_BUFFER) continue;
    if (rv != SCARD_S_SUCCESS) break;
    // A multi-string: names separated by zero bytes, ended by an empty name.
    const std::size_t end = std::min<std::size_t>(size, buffer.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (buffer[i] != '\0') continue;
      if (i > start) names.emplace_back(buffer.data() + start, i - start);
      start = i + 1;
    }
    break;
  }
  SCardReleaseContext(context);
  return names;
}

}  // namespace tw
